/*
 * Shows the wrapped rows of a text store in a scroll area where one scroll step is one row. New
 * data passes through SyncWrapWidth, the store and AppendDone, which moves the caret to the end
 * and scrolls there with paced repaints. Painting goes from paintEvent to PaintRow, which lays a
 * row out into FRowText and FRowXs; the methods below it split the row by selection, rule, style
 * and sender until PaintRun draws the glyphs. Selection, marks and styles are positions in the
 * whole text, so whatever cuts the text has to trim them as well.
 */
#include "app/receive/pane/receive_view.h"

#include "app/receive/fonts/pane_fonts.h"
#include "app/receive/pane/pane_styles.h"
#include "app/receive/pane/receive_store.h"
#include "app/receive/receive_decoder.h"
#include "app/receive/terminal/term_palette.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

constexpr int SideMargin = 2;
constexpr int TopMargin = 1;
constexpr int Units = TCharAdvances::Units;
constexpr qsizetype PieceUnits = qsizetype(1) << 15;

// The pane's text as the hex rows write it: a cut-off row takes its marks and styles with it.
class TPaneRowSink : public THexRowSink {
public:
    TPaneRowSink(TReceiveView& view, TReceiveStore& store)
        : FView(view)
        , FStore(store)
    {
    }
    qsizetype Length() const override { return FStore.Length(); }
    void TruncateTo(qsizetype pos) override { FView.TruncateTo(pos); }
    // Appends go straight to the store, since TReceiveView::AppendHex calls AppendDone once when
    // the rows are written.
    void AppendHex(QByteArrayView bytes) override { FStore.AppendHex(bytes); }
    void AppendText(QStringView text) override { FStore.Append(text); }

private:
    TReceiveView& FView;
    TReceiveStore& FStore;
};

bool IsWordUnit(char16_t unit)
{
    return unit != u' ' && unit != u'\t' && unit != u'\n';
}

} // namespace

TReceiveView::TReceiveView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    // The scroll bar is always shown, so the area's queued re-layout at every range change (one
    // posted event per append) would only waste time on a fast line. The slot is private to Qt:
    // if it is ever renamed, the pane still works, only slower, and says so.
    FSkipsRelayout = disconnect(
        verticalScrollBar(), SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    if (!FSkipsRelayout)
        qWarning("TReceiveView: the scroll bar's re-layout slot was not found; appends run slower");
    FStyles = std::make_unique<TPaneStyles>();
    // This measure just lets the store exist, because MakeMeasure hands the real one to FStore.
    FStore = std::make_unique<TReceiveStore>([](char32_t) { return 1; }, WrapWidth() * Units);
    // The order matters: MakeMeasure creates FFonts, UpdateRowMetrics reads it to set FRowHeight,
    // and UpdateScrollRange divides by that height.
    MakeMeasure();
    UpdateRowMetrics();
    UpdateScrollRange();
}

TReceiveView::~TReceiveView() = default;

void TReceiveView::AppendText(QStringView text)
{
    // Forgets where the last hex-row append began, so that MarkSent takes the start it is given as
    // it stands.
    FBeforeHexRows = -1;
    // Done before the append, so that the new text is not wrapped at an old width and then again
    // at the right one.
    SyncWrapWidth();
    FStore->Append(text);
    AppendDone();
}

void TReceiveView::AppendDecoded(const TDecodedText& text)
{
    FBeforeHexRows = -1;
    SyncWrapWidth();
    FStore->AppendCodes(text.Codes.data(), qsizetype(text.Codes.size()), text.Escaped.data());
    AppendDone();
}

void TReceiveView::AppendHex(QByteArrayView bytes)
{
    SyncWrapWidth();
    if (FHexChoice.On()) {
        // Taken before the append, because the hex rows may cut the open row off and write it
        // again from an earlier position.
        const qsizetype before = FStore->Length();
        TPaneRowSink sink(*this, *FStore);
        FHexRows.Append(sink, bytes, HexRowBytes(), FHexChoice.Offsets);
        FBeforeHexRows = before;
    } else {
        FBeforeHexRows = -1;
        FStore->AppendHex(bytes);
    }
    AppendDone();
}

// The pointer is kept and read by later paints, so the rules must stay alive until others, or null
// for none, are set here.
void TReceiveView::SetHighlighter(const TRowHighlights* highlighter)
{
    FHighlighter = highlighter;
    viewport()->update();
}

void TReceiveView::SetHexRows(THexRowsChoice choice)
{
    // Setting the same choice again must not restart the hex rows in the middle of a row. Text
    // already shown is left as it was written.
    if (choice == FHexChoice)
        return;
    FHexChoice = choice;
    FHexRows.Restart();
}

int TReceiveView::HexRowBytes() const
{
    if (FHexChoice.Bytes != THexRowsChoice::Fit)
        return FHexChoice.Bytes;
    // The pane's width is turned into character columns: 800 pixels at 8 per digit give 100. The
    // lower limit of 1 on the advance prevents a division by zero.
    const qreal advance = QFontMetricsF(FFonts->Font(), viewport()).horizontalAdvance(u'0');
    return THexRows::BytesFitting(
        int(WrapWidth() / std::max<qreal>(1, advance)), FHexChoice.Offsets);
}

void TReceiveView::AppendDone()
{
    // New data drops the selection: with both ends at the end of the text, HasSelection is false.
    // A drag in progress ends too.
    FAnchor = FCaret = FStore->Length();
    FDragging = false;
    ScrollToEndLater();
}

void TReceiveView::Clear()
{
    FBeforeHexRows = -1;
    FStore->Clear();
    FStyles->Clear();
    FErrorMarks.clear();
    FSentMarks.clear();
    FAnchor = FCaret = 0;
    FDragging = false;
    ScrollToEndLater();
}

// Asks for no repaint and leaves the scroll range alone; for hex rows, AppendDone takes care of
// both afterwards.
void TReceiveView::TruncateTo(qsizetype pos)
{
    if (pos >= FStore->Length())
        return;
    FStore->TruncateTo(std::max<qsizetype>(0, pos));
    // The store may cut earlier than asked, since hex text goes by whole bytes: in a text that is
    // all hex, a cut at 101 leaves 99 units. Marks, styles and selection follow the length really
    // left.
    pos = FStore->Length();
    FStyles->TruncateTo(pos);
    for (auto* marks : { &FErrorMarks, &FSentMarks }) {
        // Relies on the marks being in ascending order, so that just the tail needs a look. With
        // marks 10-20 and 30-40 and a cut at 15, the second is removed and the first becomes
        // 10-15.
        while (!marks->empty() && marks->back().first >= pos)
            marks->pop_back();
        if (!marks->empty())
            marks->back().second = std::min(marks->back().second, pos);
    }
    FAnchor = std::min(FAnchor, pos);
    FCaret = std::min(FCaret, pos);
}

qsizetype TReceiveView::DisplayedRowCount() const
{
    return FStore->DisplayedRowCount();
}

QString TReceiveView::PlainText() const
{
    return FStore->Text();
}

void TReceiveView::ForEachPiece(const std::function<bool(QStringView)>& put) const
{
    const qsizetype length = FStore->Length();
    for (qsizetype pos = 0; pos < length;) {
        qsizetype n = std::min(PieceUnits, length - pos);
        // A piece grows by one unit where its end would split a surrogate pair, so that each piece
        // can be converted to another encoding by itself.
        if (pos + n < length && QChar::isHighSurrogate(FStore->At(pos + n - 1))
            && QChar::isLowSurrogate(FStore->At(pos + n)))
            ++n;
        // The piece is a temporary string, so put must not keep the view after it returns;
        // returning false ends the walk.
        if (!put(FStore->Mid(pos, n)))
            return;
        pos += n;
    }
}

QString TReceiveView::SelectedText() const
{
    // The anchor lies after the caret when the selection was made backwards.
    const qsizetype from = std::min(FAnchor, FCaret);
    return FStore->Mid(from, std::max(FAnchor, FCaret) - from);
}

qsizetype TReceiveView::CaretPosition() const
{
    return FCaret;
}

qsizetype TReceiveView::TextLength() const
{
    return FStore->Length();
}

const TReceiveText& TReceiveView::Content() const
{
    return FStore->Content();
}

void TReceiveView::SetSelection(qsizetype anchor, qsizetype caret)
{
    FAnchor = std::clamp<qsizetype>(anchor, 0, FStore->Length());
    FCaret = std::clamp<qsizetype>(caret, 0, FStore->Length());
    viewport()->update();
}

void TReceiveView::SelectAll()
{
    SetSelection(0, FStore->Length());
}

void TReceiveView::ScrollToPosition(qsizetype pos)
{
    QScrollBar* bar = verticalScrollBar();
    // Row numbers depend on the wrap and the bar is limited by its range, so both are brought up
    // to date before the row is looked up.
    SyncWrapWidth();
    UpdateScrollRange();
    const qsizetype row = FStore->RowOf(std::clamp<qsizetype>(pos, 0, FStore->Length()));
    const int visible = VisibleRows();
    // A row already in view moves nothing. Otherwise it lands near the middle: with 20 visible
    // rows, row 100 puts row 90 at the top.
    if (row < bar->value() || row >= bar->value() + visible)
        bar->setValue(int(std::clamp<qsizetype>(row - visible / 2, 0, INT_MAX)));
}

bool TReceiveView::HasSelection() const
{
    return FAnchor != FCaret;
}

void TReceiveView::CopySelection() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

int TReceiveView::WrapWidth() const
{
    // In whole pixels, and at least 1 even when the viewport is narrower than its margins; callers
    // multiply by Units for the store.
    return std::max(1, viewport()->width() - 2 * SideMargin);
}

qsizetype TReceiveView::PositionAt(QPoint viewportPoint) const
{
    const int offset = viewportPoint.y() - TopMargin;
    // Integer division rounds towards zero, so a point slightly above the text would count as row
    // 0; it is given -1, the row above the top one.
    const qsizetype rowsDown = offset < 0 ? -1 : offset / FRowHeight;
    const qsizetype row
        = std::clamp<qsizetype>(verticalScrollBar()->value() + rowsDown, 0, FStore->RowCount() - 1);
    QString text;
    std::vector<int> xs;
    FStore->RowLayout(row, text, xs);
    const int x = (viewportPoint.x() - SideMargin) * Units;
    qsizetype i = 0;
    // Stops at the first character whose middle lies right of x, so a click goes to the nearer
    // edge. For a character from 640 to 1280 the middle is 960: x = 900 gives the position before
    // it, 1000 the one after.
    while (i < text.size() && x >= (xs[std::size_t(i)] + xs[std::size_t(i) + 1]) / 2)
        ++i;
    // A position between the halves of a surrogate pair moves behind the pair, so that a selection
    // cannot split it.
    if (i > 0 && i < text.size() && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
        ++i;
    return FStore->RowStart(row) + i;
}

QMenu* TReceiveView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copy = menu->addAction(tr("Copy"), this, [this] { CopySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(FStore->Length() > 0);
    return menu;
}

void TReceiveView::paintEvent(QPaintEvent*)
{
    // Has to come before the first row is read, as a rewrap changes the rows and may move the
    // scroll bar.
    SyncWrapWidth();
    FSincePaint.start();
    // Starts the time budget that FindHighlights shares out among the rows of this paint.
    FRulesTime.start();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    painter.setFont(FFonts->Font());
    const qsizetype first = verticalScrollBar()->value();
    // VisibleRows counts whole rows, so the extra ones cover a row cut by the lower edge. At a
    // height of 105 with 20-pixel rows it gives 5, and 4 pixels of a sixth still show.
    const qsizetype last = std::min(FStore->RowCount(), first + VisibleRows() + 2);
    for (qsizetype row = first; row < last; ++row)
        PaintRow(painter, row, TopMargin + int(row - first) * FRowHeight);
    if (hasFocus())
        PaintCaret(painter);
    // Drawing glyphs never seen before (binary data as text) can take several milliseconds a
    // frame; painting at most a fifth of the time leaves the rest to the line.
    FFrameGapMs = std::clamp(int(FSincePaint.elapsed()) * 5, FrameMs, MaxFrameMs);
}

void TReceiveView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    // Read before the range changes, or a view at the end would no longer look so. KeepTopRow does
    // this for a new width, but a new height alone changes just the range.
    const bool atEnd = bar->value() >= bar->maximum();
    SyncWrapWidth();
    UpdateScrollRange();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TReceiveView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // FFonts is replaced first and the row metrics then read it; KeepTopRow sets the scroll
        // range afterwards, since that depends on the row height.
        KeepTopRow([this] {
            MakeMeasure();
            UpdateRowMetrics();
        });
    }
}

void TReceiveView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qsizetype pos = PositionAt(event->position().toPoint());
    // With Shift held the old anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        FAnchor = pos;
    FCaret = pos;
    FDragging = true;
    viewport()->update();
}

void TReceiveView::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragging && (event->buttons() & Qt::LeftButton))
        DragTo(event->position().toPoint());
}

void TReceiveView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FDragging)
        return;
    FDragging = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On platforms with a separate clipboard for mouse selections, such as X11, the finished drag
    // is put there; Copy uses the ordinary one.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TReceiveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SelectWordAt(event->position().toPoint());
}

void TReceiveView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        CopySelection();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event->key() == Qt::Key_PageUp) {
        // The step sizes come from UpdateScrollRange: a page is the number of whole visible rows,
        // a single step one row.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TReceiveView::contextMenuEvent(QContextMenuEvent* event)
{
    // The pane is the menu's parent, but the pointer deletes the menu as soon as exec returns, so
    // used menus do not pile up as children.
    const std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    menu->exec(event->globalPos());
}

void TReceiveView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted just while the pane has the focus, so gaining or losing it needs a
    // repaint.
    viewport()->update();
}

void TReceiveView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TReceiveView::scrollContentsBy(int, int)
{
    // While ScrollToEndLater moves the bar, it decides itself when to repaint; other scrolling
    // asks for a repaint here.
    if (!FAppending)
        viewport()->update();
}

void TReceiveView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != FFrameTimer) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // A Qt timer repeats until it is killed. The 0 tells ScrollToEndLater that no frame is
    // pending, so the next append may paint or start a timer again.
    killTimer(FFrameTimer);
    FFrameTimer = 0;
    verticalScrollBar()->setUpdatesEnabled(true); // repaints the bar
    viewport()->update();
}

// Moves the scroll bar to the end at once but repaints the pane and the bar at most once a
// frame: on a fast line, painting after every block would cost far more than receiving it (a
// styled scroll bar alone takes longer to paint than a block takes to wrap).
void TReceiveView::ScrollToEndLater()
{
    QScrollBar* bar = verticalScrollBar();
    // Paints now when no frame is pending and the last paint is at least the gap old. Otherwise a
    // timer covers the rest: 10 ms into a gap of 40 it is set to 30, and appends until then start
    // no second one.
    const bool paintNow
        = FFrameTimer == 0 && (!FSincePaint.isValid() || FSincePaint.elapsed() >= FFrameGapMs);
    if (!paintNow)
        bar->setUpdatesEnabled(false);
    // Changing the bar's value calls scrollContentsBy at once, which would ask for a repaint on
    // each block without this flag.
    FAppending = true;
    UpdateScrollRange();
    bar->setValue(bar->maximum());
    FAppending = false;
    if (paintNow)
        viewport()->update();
    else if (FFrameTimer == 0)
        FFrameTimer
            = startTimer(std::max(1, FFrameGapMs - int(FSincePaint.elapsed())), Qt::PreciseTimer);
}

// Runs a change that rewraps the text and keeps the row holding the first visible character at
// the top; a view that was at the end stays at the end.
template <class Change> void TReceiveView::KeepTopRow(Change&& change)
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    // A row number loses its meaning in a rewrap, so the text position of the top row is kept
    // instead. If that row starts at 4000 and 4000 lies in row 80 afterwards, the bar goes to 80.
    // The change must therefore leave the text itself alone.
    const qsizetype topRow = std::min<qsizetype>(bar->value(), FStore->RowCount() - 1);
    const qsizetype topPos = FStore->RowStart(topRow);
    change();
    UpdateScrollRange();
    bar->setValue(
        atEnd ? bar->maximum() : int(std::min<qsizetype>(FStore->RowOf(topPos), INT_MAX)));
    viewport()->update();
}

void TReceiveView::MakeMeasure()
{
    QFont paintFont = font();
    // Kerning makes a character's width depend on its neighbour, while the wrap adds up widths
    // measured one character at a time.
    paintFont.setKerning(false);
    FFonts = std::make_unique<TPaneFonts>(paintFont);
    FStore->SetMeasure(WithUniformBlocks(FFonts->Measure(viewport())));
}

void TReceiveView::UpdateRowMetrics()
{
    const QFontMetrics metrics(FFonts->Font(), viewport());
    // At least 1, because VisibleRows and PositionAt divide by it.
    FRowHeight = std::max(1, metrics.lineSpacing());
    FAscent = metrics.ascent();
}

void TReceiveView::SyncWrapWidth()
{
    // Compared in the store's unit: a viewport of 404 pixels leaves 400 for text, which is 25600.
    // An unchanged width costs no more than this comparison, so it can be checked before each
    // append and paint.
    const int width = WrapWidth() * Units;
    if (width != FStore->WrapWidth())
        KeepTopRow([this, width] { FStore->SetWrapWidth(width); });
}

void TReceiveView::UpdateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // The bar's value is the top row, so 100 rows with 20 visible give a range of 0 to 80.
    // RowCount includes the empty row after a final '\n', which keeps the caret's row within
    // reach.
    const qsizetype maxTop = std::max<qsizetype>(0, FStore->RowCount() - visible);
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    bar->setRange(0, int(std::min<qsizetype>(maxTop, INT_MAX)));
}

int TReceiveView::VisibleRows() const
{
    return std::max(1, (viewport()->height() - TopMargin) / FRowHeight);
}

void TReceiveView::PaintRow(QPainter& painter, qsizetype row, int top)
{
    // Fills FRowText and FRowXs, which RowX and the painting methods called below read, so it has
    // to come first.
    FStore->RowLayout(row, FRowText, FRowXs);
    const qsizetype start = FStore->RowStart(row);
    const qsizetype length = FRowText.size();
    // The selection is clipped to the row: for a row of 50 units starting at 100, a selection of
    // 90 to 120 becomes 0 to 20. One that lies wholly outside gives from == to, and the row is
    // drawn by just one of the two coloured calls.
    const qsizetype from = std::clamp<qsizetype>(std::min(FAnchor, FCaret) - start, 0, length);
    const qsizetype to = std::clamp<qsizetype>(std::max(FAnchor, FCaret) - start, 0, length);
    const int baseline = top + FAscent;
    FindHighlights(start);
    // Fills backgrounds, so it goes before the text, the rules' backgrounds and the selection,
    // which are drawn over it.
    if (!FErrorMarks.empty())
        PaintErrorMarks(painter, start, top);
    PaintColouredRuns(painter, baseline, start, 0, from);
    if (from < to) {
        const qreal left = RowX(from);
        const qreal right = RowX(to);
        painter.fillRect(
            QRectF(left, top, right - left, FRowHeight), palette().brush(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        PaintRuns(painter, baseline, from, to);
    }
    PaintColouredRuns(painter, baseline, start, to, length);
}

void TReceiveView::FindHighlights(qsizetype rowStart)
{
    FRowSpans.clear();
    // Once the paint has used up its budget, the remaining rows get no spans and show in their own
    // colours. The time is checked between rows, so the search in one row can still run past it.
    if (FHighlighter && !FHighlighter->Empty() && FRulesTime.elapsed() < RulesBudgetMs)
        FHighlighter->Spans(FStore->Content(), rowStart, FRowText, FRowSpans);
}

// Draws the row's characters [from, to): where a highlight rule matched in its colours, else
// in their own.
void TReceiveView::PaintColouredRuns(
    QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to)
{
    // Needs the spans in ascending order without overlap, as `from` just moves forward. For
    // characters 0 to 30 and a span 5 to 10, it draws 0-5 in their own colours, 5-10 by the rule
    // and 10-30 in their own again.
    for (const THighlightSpan& span : FRowSpans) {
        if (span.To <= from || span.From >= to)
            continue;
        const qsizetype a = std::max(from, span.From);
        const qsizetype b = std::min(to, span.To);
        PaintOwnColours(painter, baseline, rowStart, from, a);
        const QColor& background = FHighlighter->Background(span.Rule);
        if (background.isValid())
            painter.fillRect(
                QRectF(RowX(a), baseline - FAscent, RowX(b) - RowX(a), FRowHeight), background);
        const QColor& foreground = FHighlighter->Foreground(span.Rule);
        if (foreground.isValid()) {
            painter.setPen(foreground);
            PaintRuns(painter, baseline, a, b);
        } else {
            // A rule without a text colour changes just the background, so the characters keep
            // their own colours on top of it.
            PaintOwnColours(painter, baseline, rowStart, a, b);
        }
        from = b;
    }
    PaintOwnColours(painter, baseline, rowStart, from, to);
}

// Draws the row's characters [from, to): in terminal mode in their styles, else those we sent
// in their own colour.
void TReceiveView::PaintOwnColours(
    QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    if (FStyles->Empty())
        PaintSentRuns(painter, baseline, rowStart, from, to);
    else
        PaintStyledRuns(painter, baseline - FAscent, rowStart, from, to);
}

void TReceiveView::PaintSentRuns(
    QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to)
{
    // Finds the first mark ending after the range's start; a mark ending exactly there is passed
    // over. The search needs marks in ascending order without overlap.
    auto mark = std::lower_bound(FSentMarks.begin(), FSentMarks.end(), rowStart + from,
        [](const std::pair<qsizetype, qsizetype>& m, qsizetype pos) { return m.second <= pos; });
    for (; mark != FSentMarks.end() && mark->first < rowStart + to && from < to; ++mark) {
        // In a row starting at 100, a mark of 105 to 110 draws 0-5 in black and 5-10 in the sent
        // colour; `from` then goes on at 10.
        const qsizetype sentFrom = std::clamp<qsizetype>(mark->first - rowStart, from, to);
        const qsizetype sentTo = std::clamp<qsizetype>(mark->second - rowStart, from, to);
        painter.setPen(Qt::black);
        PaintRuns(painter, baseline, from, sentFrom);
        painter.setPen(QColor::fromRgb(SentRgb));
        PaintRuns(painter, baseline, sentFrom, sentTo);
        from = sentTo;
    }
    painter.setPen(Qt::black);
    PaintRuns(painter, baseline, from, to);
}

// Terminal mode: each piece in its colours and font; sent text is a style of its own there.
void TReceiveView::PaintStyledRuns(
    QPainter& painter, int top, qsizetype rowStart, qsizetype from, qsizetype to)
{
    const int baseline = top + FAscent;
    FStyles->ForEachPiece(rowStart + from, rowStart + to,
        [&](qsizetype pieceFrom, qsizetype pieceTo, uint32_t style) {
            const qsizetype a = pieceFrom - rowStart;
            const qsizetype b = pieceTo - rowStart;
            // Style 0 is text without a style, so it is drawn as outside terminal mode, sent marks
            // included.
            if (style == 0) {
                PaintSentRuns(painter, baseline, rowStart, a, b);
                return;
            }
            const TSgr& sgr = FStyles->Style(style);
            const TTermColours colours = ColoursOf(sgr);
            if (colours.Background.isValid())
                painter.fillRect(
                    QRectF(RowX(a), top, RowX(b) - RowX(a), FRowHeight), colours.Background);
            QFont font = FFonts->Font();
            // The row's positions were measured with the plain font, so a style changes how a run
            // looks but not where it starts or where the row wraps.
            font.setBold(sgr.Flags & TSgr::Bold);
            font.setItalic(sgr.Flags & TSgr::Italic);
            font.setUnderline(sgr.Flags & TSgr::Underline);
            painter.setFont(font);
            painter.setPen(colours.Text);
            PaintRuns(painter, baseline, a, b);
            // The plain font is put back because pieces of style 0 and later rows are drawn
            // without setting one.
            painter.setFont(FFonts->Font());
        });
}

// Draws the row's characters [from, to) at the positions the wrap computed; tabs are gaps.
// Characters Qt can only draw as boxes or as the missing glyph are drawn here as Qt draws them.
void TReceiveView::PaintRuns(QPainter& painter, int baseline, qsizetype from, qsizetype to)
{
    qsizetype runStart = from;
    TGlyphKind runKind = TGlyphKind::Text;
    // Runs up to and including `to`, which acts as a closing gap and draws the last run. For "ab"
    // tab "c", the tab at 2 draws 0-2 and the end at 4 draws 3-4.
    for (qsizetype i = from; i <= to;) {
        const bool gap = i == to || FRowText.at(i) == u'\t';
        const qsizetype length = !gap && FRowText.at(i).isHighSurrogate() && i + 1 < to
                && FRowText.at(i + 1).isLowSurrogate()
            ? 2
            : 1;
        const TGlyphKind kind = gap ? TGlyphKind::Text : KindAt(i, length);
        if (!gap && (i == runStart || kind == runKind)) {
            runKind = kind;
            i += length;
            continue;
        }
        PaintRun(painter, baseline, runStart, i, runKind);
        // A tab belongs to neither run, so the next starts behind it; at a change of kind the next
        // run starts with the character at i.
        runStart = gap ? i + 1 : i;
        runKind = kind;
        i += length;
    }
}

TGlyphKind TReceiveView::KindAt(qsizetype i, qsizetype length) const
{
    const QChar unit = FRowText.at(i);
    return FFonts->KindOf(
        length == 2 ? QChar::surrogateToUcs4(unit, FRowText.at(i + 1)) : char32_t(unit.unicode()));
}

void TReceiveView::PaintRun(
    QPainter& painter, int baseline, qsizetype from, qsizetype to, TGlyphKind kind)
{
    if (from >= to)
        return;
    if (kind == TGlyphKind::Text) {
        painter.drawText(QPointF(RowX(from), baseline), FRowText.mid(from, to - from));
        return;
    }
    if (kind == TGlyphKind::Box) {
        for (qsizetype j = from; j < to; ++j)
            FFonts->DrawBox(painter, RowX(j), baseline);
        return;
    }
    QVector<QPointF> points;
    // A surrogate pair is one missing glyph, placed at its first half.
    for (qsizetype j = from; j < to; ++j)
        if (!FRowText.at(j).isLowSurrogate())
            points.append(QPointF(RowX(j), baseline));
    FFonts->DrawMissing(painter, points);
}

// The viewport x of the left edge of FRowText's character i.
qreal TReceiveView::RowX(qsizetype i) const
{
    // Valid up to i == FRowText.size(), whose entry is the row's right edge, and always for the
    // row laid out last. An entry of 640 gives 10 pixels plus the margin, so 12.
    return SideMargin + qreal(FRowXs[std::size_t(i)]) / Units;
}

void TReceiveView::MarkLineError(qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, FStore->Length());
    to = std::clamp<qsizetype>(to, from, FStore->Length());
    if (from == to)
        return;
    // Marks have to arrive in text order, because painting searches them by halves and TruncateTo
    // trims them from the back.
    FErrorMarks.emplace_back(from, to);
    viewport()->update();
}

// Meant to follow its append directly, since the next one replaces FBeforeHexRows. If the text
// ended at 500 and the hex rows were rewritten from 460, a caller passing 500 gets a mark from
// 460.
void TReceiveView::MarkSent(qsizetype from, qsizetype to)
{
    // Bytes just appended as hex rows begin where the open row's text was cut off.
    if (from == FBeforeHexRows)
        from = std::min(from, FHexRows.LastAppendFrom());
    from = std::clamp<qsizetype>(from, 0, FStore->Length());
    to = std::clamp<qsizetype>(to, from, FStore->Length());
    if (from == to)
        return;
    // Marks that touch are joined, 10-20 and 20-35 into 10-35, so a long run of sends does not
    // lengthen the list.
    if (!FSentMarks.empty() && FSentMarks.back().second == from)
        FSentMarks.back().second = to; // one send right after another
    else
        FSentMarks.emplace_back(from, to);
    viewport()->update();
}

bool TReceiveView::AtLineStart() const
{
    const qsizetype length = FStore->Length();
    // The empty text is tested first, as it has no last unit to read.
    return length == 0 || FStore->At(length - 1) == u'\n';
}

void TReceiveView::PaintErrorMarks(QPainter& painter, qsizetype rowStart, int top)
{
    const qsizetype length = FRowText.size();
    auto mark = std::lower_bound(FErrorMarks.begin(), FErrorMarks.end(), rowStart,
        [](const std::pair<qsizetype, qsizetype>& m, qsizetype pos) { return m.second <= pos; });
    // The row's '\n' is not part of FRowText, so a mark covering nothing else draws nothing.
    for (; mark != FErrorMarks.end() && mark->first < rowStart + length; ++mark) {
        const qsizetype from = std::clamp<qsizetype>(mark->first - rowStart, 0, length);
        const qsizetype to = std::clamp<qsizetype>(mark->second - rowStart, 0, length);
        const qreal left = RowX(from);
        const qreal right = RowX(to);
        painter.fillRect(QRectF(left, top, right - left, FRowHeight), QColor(0xFF, 0x60, 0x60));
    }
}

void TReceiveView::PaintCaret(QPainter& painter)
{
    const qsizetype row = FStore->RowOf(FCaret);
    const qsizetype first = verticalScrollBar()->value();
    if (row < first || row >= first + VisibleRows() + 1)
        return;
    // Laid out again, because FRowText and FRowXs hold the last row painted rather than the
    // caret's.
    FStore->RowLayout(row, FRowText, FRowXs);
    const qsizetype index = std::min<qsizetype>(FCaret - FStore->RowStart(row), FRowText.size());
    const qreal x = RowX(index);
    const int top = TopMargin + int(row - first) * FRowHeight;
    painter.fillRect(QRectF(x, top, 1, FRowHeight), Qt::black);
}

void TReceiveView::SelectWordAt(QPoint viewportPoint)
{
    const qsizetype pos = PositionAt(viewportPoint);
    const qsizetype row = FStore->RowOf(pos);
    const qsizetype rowStart = FStore->RowStart(row);
    const qsizetype rowEnd = FStore->RowEnd(row);
    qsizetype from = pos;
    // The search stays within the display row, so a word wrapped over two rows is selected just up
    // to the row's edge. A double click amid blanks leaves an empty selection.
    while (from > rowStart && IsWordUnit(FStore->At(from - 1)))
        --from;
    qsizetype to = pos;
    while (to < rowEnd && IsWordUnit(FStore->At(to)))
        ++to;
    SetSelection(from, to);
    // While this is false, moving the mouse before the button comes up leaves the selected word as
    // it is.
    FDragging = false;
}

// Extends the selection to a dragged point, scrolling a row when the point leaves the viewport.
void TReceiveView::DragTo(QPoint viewportPoint)
{
    QScrollBar* bar = verticalScrollBar();
    if (viewportPoint.y() < 0)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (viewportPoint.y() >= viewport()->height())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The bar has already moved, so the point is brought back inside and the caret lands in the
    // first or last row now in view. The anchor stays where the press put it.
    const QPoint inside(
        viewportPoint.x(), std::clamp(viewportPoint.y(), 0, viewport()->height() - 1));
    FCaret = PositionAt(inside);
    viewport()->update();
}
