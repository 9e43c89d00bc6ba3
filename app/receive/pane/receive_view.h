#pragma once

// The receive pane: a read-only, word-wrapping text view built for a fast line. Text is kept in
// a compact store and wrapped incrementally, and only the visible rows are painted, so appending
// costs the same however much the pane already holds. Used from the user-interface thread only.

#include "app/receive/pane/hex_rows.h"
#include "app/receive/pane/row_highlights.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QPainter;
class TPaneFonts;
class TPaneStyles;
enum class TGlyphKind;
class TReceiveStore;
class TReceiveText;
struct TDecodedText;

class TReceiveView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TReceiveView(QWidget* parent = nullptr);
    ~TReceiveView() override;

    // Appends display text: '\n' breaks a line. Afterwards the caret is at the end, any selection
    // is discarded and the view is scrolled to the end. Only schedules a repaint.
    void AppendText(QStringView text);
    // The same for decoded received text, and for received bytes shown as hex text ("XY " each).
    void AppendDecoded(const TDecodedText& text);
    void AppendHex(QByteArrayView bytes);
    // Hex beside text: received bytes in rows of the chosen width, each with its text; the base
    // hex display when off. Rows already shown stay as they are.
    void SetHexRows(THexRowsChoice choice);
    THexRowsChoice HexRows() const { return FHexChoice; }
    // Colours the rows as they are drawn; not owned, null for none. Rules get at most
    // RulesBudgetMs of a repaint; rows drawn after that show without them.
    void SetHighlighter(const TRowHighlights* highlighter);
    static constexpr int RulesBudgetMs = 15;
    // The offset column counts from 0 again, and the next bytes start a row.
    void RestartHexRows() { FHexRows.Restart(); }
    // Appends repaint the pane at most once a frame (FrameMs, longer while each repaint takes
    // more than a fifth of it, up to MaxFrameMs); other changes repaint at once.
    static constexpr int FrameMs = 16;
    static constexpr int MaxFrameMs = 100;
    // Empties the pane (caret 0, no selection).
    void Clear();
    // Drops the text from pos on, with its marks and styles; the next append writes there and
    // repaints, so a rewrite paints at most once a frame as appends do.
    void TruncateTo(qsizetype pos);
    // The attributes terminal mode gives the text; none outside it.
    TPaneStyles& Styles() { return *FStyles; }
    const TPaneStyles& Styles() const { return *FStyles; }
    // Rows as shown, wrapped at the viewport's width; an empty last line after a final '\n' is
    // not counted; an empty pane has 0.
    qsizetype DisplayedRowCount() const;
    // The whole text, lines joined by '\n'.
    QString PlainText() const;
    // Hands the whole text to `put` in consecutive pieces of bounded size, never splitting a
    // surrogate pair, until put returns false.
    void ForEachPiece(const std::function<bool(QStringView)>& put) const;
    QString SelectedText() const;
    // In UTF-16 units from the start of PlainText().
    qsizetype CaretPosition() const;
    qsizetype TextLength() const;
    // The text in its stored form, for searches that read it without a copy.
    const TReceiveText& Content() const;

    // Selects from anchor to caret (either order, clamped to the text); does not scroll.
    void SetSelection(qsizetype anchor, qsizetype caret);
    void SelectAll();
    // Scrolls the row holding pos into view, to the middle when it was out of view.
    void ScrollToPosition(qsizetype pos);
    bool HasSelection() const;
    qsizetype SelectionStart() const { return std::min(FAnchor, FCaret); }
    // Puts the selected text on the clipboard; without a selection the clipboard is left alone.
    void CopySelection() const;
    // Room for one row in pixels: the viewport's width less the text margins.
    int WrapWidth() const;
    int RowHeight() const { return FRowHeight; }
    // The text position nearest to a point of the viewport.
    qsizetype PositionAt(QPoint viewportPoint) const;
    // The pane's context menu (Copy, Select All), owned by the caller.
    QMenu* CreateContextMenu(QWidget* parent);
    // False when the scroll area's re-layout at every range change could not be switched off
    // (Qt renamed the private slot), so each append posts a layout event again.
    bool SkipsScrollBarRelayout() const { return FSkipsRelayout; }

    // Draws the text [from, to) on a red background: what is shown there came with a line error.
    // Marks are given in text order and go when the pane is cleared.
    void MarkLineError(qsizetype from, qsizetype to);
    const std::vector<std::pair<qsizetype, qsizetype>>& LineErrorMarks() const
    {
        return FErrorMarks;
    }
    // Draws the text [from, to) in SentRgb: bytes we sent, shown among the received ones. Given
    // in text order; they go when the pane is cleared.
    static constexpr unsigned SentRgb = 0x0050C8;
    void MarkSent(qsizetype from, qsizetype to);
    const std::vector<std::pair<qsizetype, qsizetype>>& SentMarks() const { return FSentMarks; }
    // True when the next character appended starts a line: the pane is empty or ends in '\n'.
    bool AtLineStart() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    template <class Change> void KeepTopRow(Change&& change);
    void AppendDone();
    void MakeMeasure();
    void UpdateRowMetrics();
    void SyncWrapWidth();
    void UpdateScrollRange();
    void ScrollToEndLater();
    int VisibleRows() const;
    void PaintRow(QPainter& painter, qsizetype row, int top);
    void PaintRuns(QPainter& painter, int baseline, qsizetype from, qsizetype to);
    // The kind of FRowText's character at i, `length` units long.
    TGlyphKind KindAt(qsizetype i, qsizetype length) const;
    void PaintRun(QPainter& painter, int baseline, qsizetype from, qsizetype to, TGlyphKind kind);
    void PaintColouredRuns(
        QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to);
    void PaintOwnColours(
        QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to);
    void FindHighlights(qsizetype rowStart);
    void PaintSentRuns(
        QPainter& painter, int baseline, qsizetype rowStart, qsizetype from, qsizetype to);
    void PaintStyledRuns(
        QPainter& painter, int top, qsizetype rowStart, qsizetype from, qsizetype to);
    void PaintErrorMarks(QPainter& painter, qsizetype rowStart, int top);
    qreal RowX(qsizetype i) const;
    void PaintCaret(QPainter& painter);
    void SelectWordAt(QPoint viewportPoint);
    void DragTo(QPoint viewportPoint);
    int HexRowBytes() const;

    std::unique_ptr<TReceiveStore> FStore;
    std::unique_ptr<TPaneFonts> FFonts;
    std::unique_ptr<TPaneStyles> FStyles;
    int FRowHeight = 1;
    int FAscent = 0;
    qsizetype FAnchor = 0;
    qsizetype FCaret = 0;
    bool FDragging = false;
    bool FAppending = false;
    bool FSkipsRelayout = false;
    QElapsedTimer FSincePaint;
    int FFrameGapMs = FrameMs;
    int FFrameTimer = 0;
    // Reused while painting, so a repaint allocates nothing per row.
    QString FRowText;
    std::vector<int> FRowXs;
    std::vector<std::pair<qsizetype, qsizetype>> FErrorMarks; // [from, to), in text order
    std::vector<std::pair<qsizetype, qsizetype>> FSentMarks; // [from, to), in text order
    const TRowHighlights* FHighlighter = nullptr;
    std::vector<THighlightSpan> FRowSpans; // the painted row's, reused
    QElapsedTimer FRulesTime; // since the repaint began
    THexRowsChoice FHexChoice;
    THexRows FHexRows;
    // The length before the last append of hex rows, which may have cut off the open row's
    // text; -1 after any other change.
    qsizetype FBeforeHexRows = -1;
};
