#include "app/window/status_line.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

const QString Ellipsis = QStringLiteral("\u2026");

// A cut at `at` that does not split a surrogate pair, moved towards `step`.
qsizetype WholeCharacter(const QString& text, qsizetype at, int step)
{
    while (at > 0 && at < text.size() && text[at].isLowSurrogate())
        at += step;
    return at;
}

// The part of a name kept before the ellipsis: "scheme://" or a path's first folder ("/dev/").
qsizetype HeadLength(const QString& name)
{
    const qsizetype scheme = name.indexOf(QStringLiteral("://"));
    if (scheme > 0)
        return scheme + 3;
    if (name.startsWith(QLatin1Char('/'))) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'), 1);
        return slash > 0 ? slash + 1 : 0;
    }
    return 0;
}

// The least of a name's end kept: a network port (":2000"), else the last four characters.
qsizetype LeastTail(const QString& name, qsizetype head)
{
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (head > 0 && name.indexOf(QStringLiteral("://")) > 0 && colon >= head)
        return name.size() - colon;
    return std::min<qsizetype>(4, name.size() - head);
}

// Each name's shortenings, longest first: its head, the ellipsis, and less and less of its end;
// then the ellipsis and its end alone.
QStringList Shortenings(const QString& name)
{
    const qsizetype head = HeadLength(name);
    const qsizetype least = LeastTail(name, head);
    const auto end = [&name](qsizetype tail) {
        return Ellipsis + name.sliced(WholeCharacter(name, name.size() - tail, 1));
    };
    QStringList forms;
    // The longest form is one character shorter than the name.
    for (qsizetype tail = name.size() - head - 2; tail >= least; --tail)
        forms << name.left(head) + end(tail);
    if (head > 0)
        for (qsizetype tail = std::min(least + head - 1, name.size() - 2); tail >= least; --tail)
            forms << end(tail);
    forms.removeDuplicates();
    return forms;
}

QString Compose(const TStatusText& status, const QStringList& names)
{
    QString text;
    qsizetype at = 0;
    for (qsizetype i = 0; i < status.Names().size(); ++i) {
        const TStatusText::TName& name = status.Names()[i];
        text += status.Text().sliced(at, name.Start - at) + names[i];
        at = name.Start + name.Length;
    }
    return text + status.Text().sliced(at);
}

QString ElideEnd(const QString& text, int room, const std::function<int(const QString&)>& width)
{
    for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
        const qsizetype cut = WholeCharacter(text, keep, -1);
        const QString shown = text.left(cut) + Ellipsis;
        if (width(shown) <= room)
            return shown;
    }
    return Ellipsis;
}

// The room for text inside the edit, as QLineEdit lays it out.
int TextRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth
        = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents
        = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    // QLineEdit keeps two pixels of its own on each side of the text.
    return contents.width() - edit.textMargins().left() - edit.textMargins().right() - 4;
}

// Keeps the edit's whole status: refits it as the edit resizes and copies it whole.
class TStatusLine : public QObject {
public:
    explicit TStatusLine(QLineEdit& edit)
        : QObject(&edit)
        , FEdit(edit)
        , FBase { edit.geometry() }
    {
        setObjectName(QStringLiteral("statusLine"));
        edit.installEventFilter(this);
    }

    static TStatusLine& Of(QLineEdit& edit)
    {
        auto* line = edit.findChild<TStatusLine*>(
            QStringLiteral("statusLine"), Qt::FindDirectChildrenOnly);
        return line ? *line : *new TStatusLine(edit);
    }

    void Show(const TStatusText& status)
    {
        FStatus = status;
        FEdit.setToolTip(status.Text());
        Fit();
    }

    void Widen(int extra, const QList<QWidget*>& followers)
    {
        for (QWidget* follower : followers)
            if (!FFollowerX.contains(follower))
                FFollowerX.insert(follower, follower->x());
        FEdit.setGeometry(FBase.adjusted(0, 0, extra, 0));
        for (QWidget* follower : followers)
            follower->move(FFollowerX.value(follower) + extra, follower->y());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            Fit();
        } else if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            Copy();
            return true;
        } else if (event->type() == QEvent::ContextMenu) {
            ShowMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        const QFontMetrics metrics = FEdit.fontMetrics();
        FEdit.setText(FitStatus(FStatus, TextRoom(FEdit),
            [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }));
    }

    // A selection of a whole text is copied as selected; a shortened one is copied whole.
    void Copy()
    {
        const bool whole = FEdit.text() == FStatus.Text();
        QGuiApplication::clipboard()->setText(
            whole && FEdit.hasSelectedText() ? FEdit.selectedText() : FStatus.Text());
    }

    void ShowMenu(const QPoint& at)
    {
        QMenu menu(&FEdit);
        QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, [this] { Copy(); });
        copy->setShortcut(QKeySequence::Copy);
        menu.addAction(QStringLiteral("Select &All"), &FEdit, &QLineEdit::selectAll);
        menu.exec(at);
    }

    QLineEdit& FEdit;
    TStatusText FStatus;
    QRect FBase; // the edit's place in the form, before any widening
    QHash<QWidget*, int> FFollowerX;
};

} // namespace

QString FitStatus(
    const TStatusText& status, int room, const std::function<int(const QString&)>& width)
{
    if (width(status.Text()) <= room)
        return status.Text();
    QStringList names;
    for (const TStatusText::TName& name : status.Names())
        names << status.Text().sliced(name.Start, name.Length);
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (const QString& form : Shortenings(names[i])) {
            names[i] = form;
            const QString shown = Compose(status, names);
            if (width(shown) <= room)
                return shown;
        }
    }
    return ElideEnd(Compose(status, names), room, width);
}

void ShowStatusText(QLineEdit& edit, const TStatusText& status)
{
    TStatusLine::Of(edit).Show(status);
}

void WidenStatusLine(QLineEdit& edit, int extra, const QList<QWidget*>& followers)
{
    TStatusLine::Of(edit).Widen(extra, followers);
}
