/*
 * Builds the group box as a column of two wrapping labels above a check box; the labels stay
 * hidden until a caller passes something worth showing, and the check box itself holds the
 * reconnect setting.
 */
#include "app/ports/port_section.h"

#include "app/base/section_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

TPortSection::TPortSection(QWidget* parent)
    : QGroupBox(QStringLiteral("Port"), parent)
{
    setObjectName(QStringLiteral("gbPort"));
    QVBoxLayout* column = SectionColumn(*this);
    FDescription = new QLabel(this);
    FDescription->setObjectName(QStringLiteral("lbPortInfo"));
    // Product and maker strings come from the device; QLabel's default format would render any
    // that look like markup.
    FDescription->setTextFormat(Qt::PlainText);
    FDescription->setWordWrap(true);
    FDriverRate = new QLabel(this);
    FDriverRate->setObjectName(QStringLiteral("lbDriverRate"));
    FDriverRate->setTextFormat(Qt::PlainText);
    FDriverRate->setWordWrap(true);
    FDriverRate->hide();
    FReconnect = new QCheckBox(QStringLiteral("&Reconnect"), this);
    FReconnect->setObjectName(QStringLiteral("cbReconnect"));
    FReconnect->setChecked(true);
    FReconnect->setToolTip(
        QStringLiteral("Reopens a lost port with the same settings when its device returns"));
    column->addWidget(FDescription);
    column->addWidget(FDriverRate);
    column->addWidget(FReconnect);
    ShowDescription({});
    // Qt emits clicked for the user's action but not for setChecked, so SetReconnect changes the
    // box without emitting ReconnectClicked.
    connect(FReconnect, &QCheckBox::clicked, this, &TPortSection::ReconnectClicked);
}

bool TPortSection::Reconnect() const
{
    return FReconnect->isChecked();
}

void TPortSection::SetReconnect(bool on)
{
    FReconnect->setChecked(on);
}

void TPortSection::ShowDescription(const QString& description)
{
    // No line at all rather than a placeholder.
    FDescription->setText(description);
    FDescription->setVisible(!description.isEmpty());
}

void TPortSection::ShowDriverRate(uint32_t asked, uint32_t applied)
{
    // Asked 250000 and applied 249600 shows "Driver set 249600 baud"; equal rates or an applied 0
    // hide the line.
    FDriverRate->setVisible(applied != 0 && applied != asked);
    FDriverRate->setText(QStringLiteral("Driver set %1 baud").arg(applied));
}
