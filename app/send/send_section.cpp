/*
 * Builds the group box of send options and passes values both ways between its controls and the
 * rest of the program. A change by the user leaves as a signal; the box keeps no copy of the
 * choices beyond what the controls show. ShowChoices goes the other way and fills the controls
 * without raising those signals. The progress bar and the Cancel button start hidden, appear with
 * ShowProgress and go again with HideProgress.
 */
#include "app/send/send_section.h"

#include "app/base/line_limits.h"
#include "app/base/section_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

TSendSection::TSendSection(QWidget* parent)
    : QGroupBox(QStringLiteral("Send"), parent)
{
    setObjectName(QStringLiteral("gbSend"));
    QGridLayout* grid = SectionGrid(*this);

    FLineEnd = new QComboBox(this);
    FLineEnd->setObjectName(QStringLiteral("cmbLineEnd"));
    // The item order must match the numeric values of TLineEnd: the index is cast to it when
    // chosen, and ShowChoices casts back.
    FLineEnd->addItems({ QStringLiteral("None"), QStringLiteral("CR"), QStringLiteral("LF"),
        QStringLiteral("CR LF") });
    FLineEnd->setToolTip(QStringLiteral("Added to each send of the pane's text, not to hex"));
    grid->addWidget(BuddyLabel(QStringLiteral("Line &end"), FLineEnd, this), 0, 0);
    grid->addWidget(FLineEnd, 0, 1);

    FEscapes = new QCheckBox(QStringLiteral("Esca&pes"), this);
    FEscapes->setObjectName(QStringLiteral("cbEscapes"));
    FEscapes->setToolTip(
        QStringLiteral("\\r \\n \\t \\\\ and \\xNN in the pane's text are sent as their bytes"));
    grid->addWidget(FEscapes, 1, 0, 1, 2);

    FCharDelay = DelayBox("spCharDelay", QStringLiteral("Pause after each character of a file"));
    grid->addWidget(BuddyLabel(QStringLiteral("C&har delay"), FCharDelay, this), 2, 0);
    grid->addWidget(FCharDelay, 2, 1);
    FLineDelay = DelayBox("spLineDelay", QStringLiteral("Pause after each line of a file"));
    grid->addWidget(BuddyLabel(QStringLiteral("Li&ne delay"), FLineDelay, this), 3, 0);
    grid->addWidget(FLineDelay, 3, 1);

    FBackspace = new QComboBox(this);
    FBackspace->setObjectName(QStringLiteral("cmbBackspace"));
    // DEL must stay at index 0; the handler below and ShowChoices both test for that position.
    FBackspace->addItems({ QStringLiteral("DEL (7F)"), QStringLiteral("BS (08)") });
    FBackspace->setToolTip(QStringLiteral("What Backspace sends while typing in the pane in "
                                          "terminal mode"));
    grid->addWidget(BuddyLabel(QStringLiteral("Backspace"), FBackspace, this), 6, 0);
    grid->addWidget(FBackspace, 6, 1);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbSend"));
    // Thousandths, the unit ShowProgress takes: 250 fills a quarter of the bar.
    FProgress->setRange(0, 1000);
    FProgress->setTextVisible(true);
    FProgress->setAlignment(Qt::AlignCenter);
    grid->addWidget(FProgress, 4, 0, 1, 2);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancelSend"));
    FCancel->setToolTip(QStringLiteral("Stops the file send; nothing more of it goes out"));
    grid->addWidget(FCancel, 5, 1);
    grid->setColumnStretch(1, 1);
    HideProgress();

    // QComboBox::activated and QCheckBox::clicked fire on user action alone, so setting these
    // controls from code is not reported as a choice.
    connect(FLineEnd, &QComboBox::activated, this,
        [this](int index) { emit LineEndChosen(static_cast<TLineEnd>(index)); });
    connect(FEscapes, &QCheckBox::clicked, this, &TSendSection::EscapesClicked);
    connect(FBackspace, &QComboBox::activated, this,
        [this](int index) { emit BackspaceChosen(index == 0); });
    // Either box reports both delays, so the receiver gets a complete pacing. With Qt's default
    // keyboard tracking, typing 250 over a selected value reports 2, 25 and 250 in turn.
    for (QSpinBox* box : { FCharDelay, FLineDelay })
        connect(box, &QSpinBox::valueChanged, this, [this] {
            emit PacingEdited({ FCharDelay->value(), FLineDelay->value() });
        });
    connect(FCancel, &QPushButton::clicked, this, &TSendSection::CancelClicked);
}

QSpinBox* TSendSection::DelayBox(const char* name, const QString& toolTip)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, MostDelayMs);
    box->setSuffix(QStringLiteral(" ms"));
    box->setToolTip(toolTip + QStringLiteral("; 0: as fast as the line takes it"));
    return box;
}

void TSendSection::ShowChoices(const TSendChoices& choices)
{
    // Spin boxes signal every change of value; the choices shown here are none of the user's.
    const QSignalBlocker charBlock(FCharDelay), lineBlock(FLineDelay);
    FLineEnd->setCurrentIndex(int(choices.LineEnd));
    FEscapes->setChecked(choices.Escapes);
    FBackspace->setCurrentIndex(choices.BackspaceDel ? 0 : 1);
    // The box clamps to 0..MostDelayMs, and with its signals blocked a clamped value is not
    // reported back; callers pass delays already in range.
    FCharDelay->setValue(choices.Pacing.CharDelayMs);
    FLineDelay->setValue(choices.Pacing.LineDelayMs);
}

void TSendSection::ShowProgress(int perMille, const QString& text)
{
    FProgress->setValue(perMille);
    // QProgressBar expands %p, %v and %m inside this text.
    FProgress->setFormat(text);
    FProgress->show();
    FCancel->show();
}

void TSendSection::HideProgress()
{
    FProgress->hide();
    FCancel->hide();
    FProgress->reset();
}
