#include "app/receive/terminal/terminal_feed.h"

#include "app/receive/pane/pane_styles.h"
#include "app/receive/pane/receive_codes.h"
#include "app/receive/pane/receive_view.h"

#include <algorithm>

TTerminalFeed::TTerminalFeed(TReceiveView& pane)
    : FPane(pane)
{
    TSgr sent;
    sent.Flags = TSgr::Sent;
    FSentStyle = uint16_t(FPane.Styles().Intern(sent));
    FLineStart = FPane.TextLength();
}

void TTerminalFeed::Receive(QByteArrayView bytes, TStampClock::time_point at, bool stamps)
{
    FAt = at;
    FStamps = stamps;
    Begin();
    FParser.Feed(bytes, *this);
    Flush();
}

void TTerminalFeed::EchoSent(const TDecodedText& sent)
{
    FStamps = false;
    Begin();
    PutDecoded(sent, FSentStyle);
    Flush();
}

void TTerminalFeed::Reset()
{
    FParser.Reset();
    FDecoder.Reset();
    FStyle = 0;
}

// The pane may have changed since the last block (Clear, Auto Clear, text shown in another
// display): the line then goes on after what the pane holds, its shown part gone.
void TTerminalFeed::Begin()
{
    const qsizetype length = FPane.TextLength();
    if (length != FLineStart + FShown) {
        FLine.Forget();
        FLineStart = length;
        FShown = 0;
        FLineStamped = false;
    }
    FCut = length;
    FOut.Codes.clear();
    FOut.Escaped.clear();
    FOutStyles.clear();
}

void TTerminalFeed::Text(QByteArrayView bytes)
{
    FDecoder.Decode(bytes, FDecoded);
    PutDecoded(FDecoded, FStyle);
}

// Line ends come only in echoed text: received ones are the parser's.
void TTerminalFeed::PutDecoded(const TDecodedText& text, uint16_t style)
{
    const char16_t* escaped = text.Escaped.data();
    for (const uint8_t code : text.Codes) {
        if (code == '\n') {
            EndLine();
            continue;
        }
        if (FLine.Size() == 0 && FShown == 0 && !FLineStamped)
            StartLine();
        if (FLine.Cursor() >= TTerminalLine::MaxColumns)
            EndLine();
        FLine.Put(code, code == ReceiveCodes::Escape ? *escaped++ : u' ', style);
    }
}

void TTerminalFeed::Attributes(const TSgr& sgr)
{
    FStyle = uint16_t(FPane.Styles().Intern(sgr));
}

void TTerminalFeed::Edit(TLineEdit edit, int n)
{
    if (edit == TLineEdit::LineFeed)
        EndLine();
    else if (edit == TLineEdit::ClearScreen)
        ClearPane();
    else
        FLine.Edit(edit, n);
}

// The line's stamp, before its first character.
void TTerminalFeed::StartLine()
{
    FLineStamped = true;
    if (!FStamps)
        return;
    const QByteArray stamp = FStampFormatter.Format(FAt);
    AppendOut(reinterpret_cast<const uint8_t*>(stamp.data()), stamp.size(), nullptr, 0);
    FLineStart += stamp.size();
}

void TTerminalFeed::EndLine()
{
    if (!FLineStamped && FShown == 0)
        StartLine();
    TakeLine();
    const uint8_t lineFeed = '\n';
    AppendOut(&lineFeed, 1, nullptr, 0);
    FLine.Clear();
    FLineStart = FCut + qsizetype(FOut.Codes.size());
    FShown = 0;
    FLineStamped = false;
}

// Moves the line's changed columns into the block's text; a line the pane shows in part is cut
// back there first. Never moves a line to a place other than its own.
void TTerminalFeed::TakeLine()
{
    qsizetype from = 0;
    if (FShown > 0) {
        from = std::min(FShown, FLine.ChangedFrom());
        FCut = FLineStart + from;
    }
    const qsizetype n = FLine.Size() - from;
    const uint8_t* codes = FLine.Codes().data() + from;
    const uint16_t* styles = FLine.Styles().data() + from;
    // The escaped units of the taken columns, in order.
    std::vector<char16_t>& escaped = FTakenUnits;
    escaped.clear();
    for (qsizetype i = 0; i < n; ++i)
        if (codes[i] == ReceiveCodes::Escape)
            escaped.push_back(FLine.Units()[std::size_t(from + i)]);
    const char16_t* units = escaped.data();
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i + 1;
        while (j < n && styles[j] == styles[i])
            ++j;
        const auto spanEscapes = std::count(codes + i, codes + j, ReceiveCodes::Escape);
        AppendOut(codes + i, j - i, units, styles[i]);
        units += spanEscapes;
        i = j;
    }
}

void TTerminalFeed::AppendOut(
    const uint8_t* codes, qsizetype n, const char16_t* escaped, uint16_t style)
{
    const auto offset = qsizetype(FOut.Codes.size());
    if (FOutStyles.empty() || FOutStyles.back().second != style)
        FOutStyles.emplace_back(offset, style);
    FOut.Codes.insert(FOut.Codes.end(), codes, codes + n);
    if (escaped)
        FOut.Escaped.insert(FOut.Escaped.end(), escaped,
            escaped + std::count(codes, codes + n, ReceiveCodes::Escape));
}

void TTerminalFeed::ClearPane()
{
    FPane.Clear();
    FLine.Clear();
    FLineStart = 0;
    FShown = 0;
    FLineStamped = false;
    FCut = 0;
    FOut.Codes.clear();
    FOut.Escaped.clear();
    FOutStyles.clear();
}

// The block's text and the open line's changed end, in one append.
void TTerminalFeed::Flush()
{
    TakeLine();
    if (FOut.Codes.empty() && FCut >= FPane.TextLength())
        return;
    FPane.TruncateTo(FCut);
    TPaneStyles& styles = FPane.Styles();
    styles.TruncateTo(FCut);
    for (const auto& [offset, style] : FOutStyles)
        styles.Mark(FCut + offset, style);
    const qsizetype end = FCut + qsizetype(FOut.Codes.size());
    styles.Mark(end, 0);
    FPane.AppendDecoded(FOut);
    FShown = FLine.Size();
    FLine.MarkShown();
}
