/*
 * Builds the Line group box and keeps its controls consistent with each other, without touching
 * the port. The user's choices go out as signals, while the open state, modem bits, error counts
 * and break state come in through setters. FOpen and FBreaking together decide whether the Break
 * button can be pressed. FOpen also gates the lamps, so ShowModemState has no effect until
 * SetOpen(true).
 */
#include "app/panel/line_section.h"

#include "app/base/section_layout.h"
#include "app/panel/lamp.h"
#include "serial/comm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TLineSection::TLineSection(QWidget* parent)
    : QGroupBox(QStringLiteral("Line"), parent)
{
    setObjectName(QStringLiteral("gbLine"));
    QGridLayout* grid = SectionGrid(*this);

    auto* flowLabel = PlainLabel(QStringLiteral("&Flow"), this);
    flowLabel->setTextFormat(Qt::AutoText); // the mnemonic
    FFlow = new QComboBox(this);
    FFlow->setObjectName(QStringLiteral("cmbFlow"));
    // The combo's index is cast to and from TFlowControl, so the items have to stay in the order
    // of its enumerators.
    FFlow->addItems(
        { QStringLiteral("None"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS") });
    FFlow->setCurrentIndex(int(TFlowControl::XonXoff));
    flowLabel->setBuddy(FFlow);
    grid->addWidget(flowLabel, 0, 0);
    grid->addWidget(FFlow, 0, 1, 1, 3);

    FDtr = new QCheckBox(QStringLiteral("&DTR"), this);
    FDtr->setObjectName(QStringLiteral("cbDtr"));
    FDtr->setChecked(true);
    FRts = new QCheckBox(QStringLiteral("R&TS"), this);
    FRts->setObjectName(QStringLiteral("cbRts"));
    FRts->setChecked(true);
    FRts->setToolTip(QStringLiteral("With RTS/CTS flow control the driver drives RTS"));
    FBreak = new QPushButton(QStringLiteral("&Break"), this);
    FBreak->setObjectName(QStringLiteral("btnBreak"));
    FBreak->setToolTip(QStringLiteral("Sends a break of about 250 ms"));
    grid->addWidget(FDtr, 1, 0, 1, 2);
    grid->addWidget(FRts, 1, 2);
    grid->addWidget(FBreak, 1, 3);

    auto* lamps = new QHBoxLayout;
    lamps->setSpacing(3);
    const char* lines[] = { "CTS", "DSR", "DCD", "RI" };
    for (size_t i = 0; i < FLamps.size(); ++i) {
        FLamps[i] = new TLamp(this);
        FLamps[i]->setObjectName(QStringLiteral("lamp") + QString::fromLatin1(lines[i]));
        lamps->addWidget(FLamps[i]);
        lamps->addWidget(PlainLabel(QString::fromLatin1(lines[i]), this));
        lamps->addSpacing(4);
    }
    lamps->addStretch(1);
    grid->addLayout(lamps, 2, 0, 1, 4);

    const char* errors[] = { "Framing", "Parity", "Overrun", "Break" };
    for (size_t i = 0; i < FCounts.size(); ++i) {
        // Two counters share a row, each a name and a value: i = 3 gives row 3 + 3 / 2 = 4 and
        // column 3 % 2 * 2 = 2, with its value in column 3.
        const int row = 3 + int(i) / 2, column = int(i) % 2 * 2;
        grid->addWidget(PlainLabel(QString::fromLatin1(errors[i]), this), row, column);
        FCounts[i] = PlainLabel(QStringLiteral("0"), this);
        FCounts[i]->setObjectName(QStringLiteral("lb") + QString::fromLatin1(errors[i]));
        FCounts[i]->setToolTip(QStringLiteral("%1 errors since the port was opened")
                                   .arg(QString::fromLatin1(errors[i]).toLower()));
        grid->addWidget(FCounts[i], row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    connect(FFlow, &QComboBox::activated, this, [this] {
        // Updated before the signal, so that listeners find the RTS box already matching the new
        // mode.
        UpdateRtsEnabled();
        emit FlowControlChosen();
    });
    connect(FDtr, &QCheckBox::clicked, this, &TLineSection::DtrClicked);
    connect(FRts, &QCheckBox::clicked, this, &TLineSection::RtsClicked);
    connect(FBreak, &QPushButton::clicked, this, &TLineSection::BreakClicked);
    UpdateRtsEnabled();
    // Has to come after FBreak and the lamps are made: it disables the one and greys the others.
    SetOpen(false);
}

TFlowControl TLineSection::FlowControl() const
{
    return static_cast<TFlowControl>(FFlow->currentIndex());
}

void TLineSection::SetFlowControl(TFlowControl flow)
{
    FFlow->setCurrentIndex(int(flow));
    // setCurrentIndex does not emit activated, so the handler that updates the RTS box does not
    // run here.
    UpdateRtsEnabled();
}

bool TLineSection::Dtr() const
{
    return FDtr->isChecked();
}

void TLineSection::SetDtr(bool on)
{
    FDtr->setChecked(on);
}

bool TLineSection::Rts() const
{
    return FRts->isChecked();
}

void TLineSection::SetRts(bool on)
{
    FRts->setChecked(on);
}

void TLineSection::SetOpen(bool open)
{
    FOpen = open;
    // A break still marked as going out keeps the button disabled even on a newly opened port,
    // until SetBreaking(false).
    FBreak->setEnabled(FOpen && !FBreaking);
    if (!open)
        for (TLamp* lamp : FLamps)
            lamp->SetState(TLampState::Closed);
}

void TLineSection::ShowModemState(uint32_t status)
{
    // A status that arrives after closing must not light the lamps again.
    if (!FOpen)
        return;
    // In the order of FLamps; RLSD is the Windows name for carrier detect, DCD.
    const uint32_t bits[] = { MS_CTS_ON, MS_DSR_ON, MS_RLSD_ON, MS_RING_ON };
    for (size_t i = 0; i < FLamps.size(); ++i)
        FLamps[i]->SetState((status & bits[i]) != 0 ? TLampState::On : TLampState::Off);
}

void TLineSection::ShowErrorCounts(const TLineErrorCounts& counts)
{
    for (size_t i = 0; i < FCounts.size(); ++i)
        FCounts[i]->setText(QString::number(counts[i]));
}

void TLineSection::SetBreaking(bool breaking)
{
    FBreaking = breaking;
    FBreak->setEnabled(FOpen && !FBreaking);
}

void TLineSection::UpdateRtsEnabled()
{
    // Only the enabling changes: the tick stays, so Rts() still returns the earlier choice under
    // RTS/CTS.
    FRts->setEnabled(FlowControl() != TFlowControl::RtsCts);
}
