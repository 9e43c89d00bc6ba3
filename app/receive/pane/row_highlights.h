#pragma once

// What colours parts of the rows the pane draws. The pane asks only for the rows it draws, so
// data that scrolls past unseen costs nothing; the highlight rules answer it.

#include <QColor>
#include <QString>

#include <vector>

class TReceiveText;

// Units [From, To) of a row in the colours of rule Rule.
struct THighlightSpan {
    qsizetype From;
    qsizetype To;
    int Rule;
};

class TRowHighlights {
public:
    virtual ~TRowHighlights() = default;
    virtual bool Empty() const = 0;
    // Either may be invalid: that part keeps its own colour.
    virtual const QColor& Foreground(int rule) const = 0;
    virtual const QColor& Background(int rule) const = 0;
    // The spans of the row `row` starting at text position rowStart, in order, apart. `text` is
    // the pane's stored form, for rules that read the row's bytes.
    virtual void Spans(const TReceiveText& text, qsizetype rowStart, const QString& row,
        std::vector<THighlightSpan>& spans) const = 0;
};
