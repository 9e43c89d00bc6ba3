/*
 * Builds the group box of receive choices and turns the user's changes into signals, while the
 * chosen values themselves are kept by the controller. A click or edit goes out as a signal, the
 * controller stores what it accepts, and ShowChoices writes the stored set back to the widgets
 * without signalling again. A hex layout makes this trip as the QPoint held by each combo item,
 * which ShowChoices searches for and HexRowsAt reads back. The log widgets are only built here;
 * LogWidgets hands them out by reference.
 */
#include "app/receive/receive_section.h"

#include "app/base/line_limits.h"
#include "app/base/section_layout.h"
#include "app/receive/pane/receive_view.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

QSpinBox* NumberBox(const char* name, int least, int most, int initial, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range must come before the value: a new QSpinBox spans 0 to 99 and setValue clamps to
    // the range in force, so an initial 500 would end up as 99.
    box->setRange(least, most);
    box->setValue(initial);
    // Typing a number takes effect when it is complete, not at each digit.
    box->setKeyboardTracking(false);
    return box;
}

// The hex layouts offered, each with the text and then with the offsets as well.
constexpr int HexRowBytes[] = { 8, 16, 32, THexRowsChoice::Fit };

} // namespace

TReceiveSection::TReceiveSection(QWidget* parent)
    : QGroupBox(QStringLiteral("Receive"), parent)
{
    setObjectName(QStringLiteral("gbReceive"));
    // Has to run before the Add calls, which fetch this grid again through layout() and cast it
    // without a check. Rows are given by number, so the order of those calls does not affect
    // placement, but it does set the default tab order, which follows creation.
    QGridLayout* grid = SectionGrid(*this);
    AddLogRows();
    AddStampRows();
    AddEchoRow();
    FAutoClearRows = NumberBox(
        "seAutoClearRows", LeastAutoClearRows, MostAutoClearRows, DefaultAutoClearRows, this);
    FAutoClearRows->setSuffix(QStringLiteral(" rows"));
    FAutoClearRows->setToolTip(QStringLiteral("With Auto Clear on, the pane empties past this"));
    grid->addWidget(BuddyLabel(QStringLiteral("Auto Clear &at"), FAutoClearRows, this), 5, 0);
    grid->addWidget(FAutoClearRows, 5, 1, 1, 2);
    // Connected after NumberBox has set the initial value, so building the section signals no
    // choice.
    connect(FAutoClearRows, &QSpinBox::valueChanged, this, &TReceiveSection::AutoClearRowsChanged);
    auto* plot = new QPushButton(QStringLiteral("Pl&ot\u2026"), this);
    plot->setObjectName(QStringLiteral("btnPlot"));
    plot->setToolTip(QStringLiteral("Graphs the numbers in received lines (Ctrl+Shift+P)"));
    grid->addWidget(plot, 6, 0);
    connect(plot, &QPushButton::clicked, this, &TReceiveSection::PlotClicked);
    // Shares row 6 with the plot button, which takes column 0 and leaves columns 1 and 2 to the
    // check box.
    AddTerminalRow();
    AddHexRows();
}

void TReceiveSection::AddHexRows()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    FHexRows = new QComboBox(this);
    FHexRows->setObjectName(QStringLiteral("cmbHexRows"));
    // Each row choice with the text, then with the offsets as well; the data is the row's bytes,
    // negated past the offsets (Fit is -1, so its offset form is the least).
    FHexRows->addItem(QStringLiteral("Wrapped"), QPoint());
    for (const bool offsets : { false, true }) {
        for (const int bytes : HexRowBytes) {
            const QString count
                = bytes == THexRowsChoice::Fit ? QStringLiteral("Fit") : QString::number(bytes);
            // The point's x is the row's bytes and its y is 1 with offsets, otherwise 0, so "16 +
            // offsets" carries (16, 1). Wrapped carries the null point (0, 0), which no other item
            // may use, since ShowChoices finds items by this data.
            FHexRows->addItem(
                count + (offsets ? QStringLiteral(" + offsets") : QStringLiteral(" + text")),
                QPoint(bytes, offsets));
        }
    }
    // Ignored lets the grid set the width, so the longest item text does not widen the whole
    // section.
    FHexRows->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    FHexRows->setToolTip(QStringLiteral(
        "Hex display: wrapped at the pane's width, or rows of so many bytes, each followed by "
        "its bytes as text (\".\" for those that are not printable ASCII), with offsets or "
        "without"));
    grid->addWidget(BuddyLabel(QStringLiteral("Hex la&yout"), FHexRows, this), 7, 0);
    grid->addWidget(FHexRows, 7, 1, 1, 2);
    // QComboBox emits activated only when the user picks an item, not for setCurrentIndex, so
    // ShowChoices can select a layout without a signal blocker.
    connect(FHexRows, &QComboBox::activated, this,
        [this](int index) { emit HexRowsChosen(HexRowsAt(index)); });
}

void TReceiveSection::AddTerminalRow()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    FTerminal = new QCheckBox(QStringLiteral("Terminal"), this);
    FTerminal->setObjectName(QStringLiteral("cbTerminal"));
    FTerminal->setToolTip(QStringLiteral(
        "Shows colours and line editing as a terminal does, and sends keys typed in the pane "
        "straight to the port"));
    grid->addWidget(FTerminal, 6, 1, 1, 2);
    connect(FTerminal, &QCheckBox::clicked, this, &TReceiveSection::TerminalClicked);
}

void TReceiveSection::AddLogRows()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    FLog = new QCheckBox(QStringLiteral("Lo&g to file"), this);
    FLog->setObjectName(QStringLiteral("cbLog"));
    FLog->setToolTip(QStringLiteral("Appends every received byte to the file"));
    FLogPath = new QLineEdit(this);
    FLogPath->setObjectName(QStringLiteral("edLogPath"));
    // The path can be shown and copied here but not typed; changing it is left to the button
    // beside it.
    FLogPath->setReadOnly(true);
    FPickLog = new QPushButton(QStringLiteral("\u2026"), this);
    FPickLog->setObjectName(QStringLiteral("btnLogPath"));
    FPickLog->setToolTip(QStringLiteral("Choose the log file"));
    FPickLog->setFixedWidth(28);
    grid->addWidget(FLog, 0, 0, 1, 3);
    grid->addWidget(FLogPath, 1, 0, 1, 2);
    grid->addWidget(FPickLog, 1, 2);
}

void TReceiveSection::AddStampRows()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    FTimestamps = new QCheckBox(QStringLiteral("T&imestamps"), this);
    FTimestamps->setObjectName(QStringLiteral("cbTimestamps"));
    FTimestamps->setToolTip(QStringLiteral("Each line, or each packet in hex, starts with the "
                                           "time it was read"));
    // These are the limits SetPacketGapMs clamps to in the controller, so a stored gap is always
    // one the box can show unchanged.
    FPacketGap
        = NumberBox("sePacketGap", LeastPacketGapMs, MostPacketGapMs, DefaultPacketGapMs, this);
    FPacketGap->setSuffix(QStringLiteral(" ms"));
    FPacketGap->setToolTip(
        QStringLiteral("In hex, bytes after a longer pause start a new stamped row"));
    grid->addWidget(FTimestamps, 2, 0, 1, 3);
    grid->addWidget(BuddyLabel(QStringLiteral("Pac&ket gap"), FPacketGap, this), 3, 0);
    grid->addWidget(FPacketGap, 3, 1, 1, 2);
    // QCheckBox emits clicked for the user's action but not for setChecked. Using toggled instead
    // would report each change made by ShowChoices as a choice of the user.
    connect(FTimestamps, &QCheckBox::clicked, this, &TReceiveSection::TimestampsClicked);
    connect(FPacketGap, &QSpinBox::valueChanged, this, &TReceiveSection::PacketGapChanged);
}

void TReceiveSection::AddEchoRow()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    FShowSent = new QCheckBox(QStringLiteral("Sho&w sent"), this);
    FShowSent->setObjectName(QStringLiteral("cbShowSent"));
    FShowSent->setToolTip(QStringLiteral("Shows what is sent in the receive pane"));
    auto* legend = new QLabel(this);
    legend->setObjectName(QStringLiteral("lbSentLegend"));
    legend->setTextFormat(Qt::RichText);
    // The colour comes from the constant the pane itself publishes for sent text, so the legend
    // follows if that changes; name() gives it as #rrggbb, which rich text accepts.
    legend->setText(QStringLiteral("<span style=\"color:%1\">sent</span> / received")
                        .arg(QColor::fromRgb(TReceiveView::SentRgb).name()));
    grid->addWidget(FShowSent, 4, 0);
    grid->addWidget(legend, 4, 1, 1, 2);
    connect(FShowSent, &QCheckBox::clicked, this, &TReceiveSection::ShowSentClicked);
}

TLogWidgets TReceiveSection::LogWidgets() const
{
    // The references point at children of this section, so they hold only as long as it lives.
    return { *FLog, *FLogPath, *FPickLog };
}

void TReceiveSection::ShowChoices(const TReceiveChoices& choices)
{
    // Spin boxes signal every change of value; the choices shown here are none of the user's.
    const QSignalBlocker quietGap(FPacketGap);
    const QSignalBlocker quietRows(FAutoClearRows);
    FTimestamps->setChecked(choices.Timestamps);
    FPacketGap->setValue(choices.PacketGapMs);
    FShowSent->setChecked(choices.ShowSent);
    FAutoClearRows->setValue(choices.AutoClearRows);
    FTerminal->setChecked(choices.Terminal);
    const THexRowsChoice rows = choices.HexRows;
    // A choice that is not On becomes the null point whatever its Offsets says, so it matches
    // Wrapped.
    const QPoint item = rows.On() ? QPoint(rows.Bytes, rows.Offsets) : QPoint();
    // findData returns -1 for a layout not in the list; max turns that into index 0, Wrapped,
    // rather than leaving the combo blank.
    FHexRows->setCurrentIndex(std::max(0, FHexRows->findData(item)));
}

THexRowsChoice TReceiveSection::Offered(THexRowsChoice choice)
{
    // Only the byte count is checked, as each listed count is offered both with and without
    // offsets: 16 with offsets passes unchanged, while 12 falls back to a default choice and loses
    // its offsets too. SetHexRows runs this before storing, which keeps the pane and the combo on
    // the same layout.
    return std::ranges::find(HexRowBytes, choice.Bytes) == std::end(HexRowBytes) ? THexRowsChoice {}
                                                                                 : choice;
}

THexRowsChoice TReceiveSection::HexRowsAt(int index) const
{
    // The reverse of the lookup in ShowChoices: (16, 1) becomes 16 bytes with offsets. An index
    // without an item yields an invalid variant, whose toPoint is (0, 0), the same as Wrapped.
    const QPoint item = FHexRows->itemData(index).toPoint();
    return { item.x(), item.y() != 0 };
}
