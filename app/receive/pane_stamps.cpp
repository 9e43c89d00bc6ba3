/*
 * Works out where stamps belong in a block before the pane gets it. Text is rebuilt in FStamped
 * with a stamp at each recorded position and appended in one go, while a hex packet's stamp is
 * appended as text ahead of its bytes. FPositions stays behind for the caller, which needs it to
 * shift error marks past the inserted stamps.
 */
#include "app/receive/pane_stamps.h"

#include "app/receive/pane/receive_view.h"

#include <cstring>

void TPaneStamps::AppendText(
    TReceiveView& pane, TDecodedText& text, TStampClock::time_point at, bool on)
{
    // Cleared ahead of the early returns, so an unstamped block reports no positions.
    FPositions.clear();
    if (!on || text.Codes.empty()) {
        pane.AppendDecoded(text);
        return;
    }
    const std::vector<uint8_t>& codes = text.Codes;
    const std::size_t size = codes.size();
    if (pane.AtLineStart())
        FPositions.push_back(0);
    for (const uint8_t* p = codes.data(); (p = static_cast<const uint8_t*>(std::memchr(
                                               p, '\n', size - std::size_t(p - codes.data()))));) {
        const qsizetype next = ++p - codes.data();
        // A line end that closes the block gets no stamp yet; the next block's AtLineStart check
        // adds it. "ab\ncd\n" gives 3 but not 6.
        if (std::size_t(next) < size)
            FPositions.push_back(next);
    }
    if (FPositions.empty()) {
        pane.AppendDecoded(text);
        return;
    }
    const QByteArray stamp = FFormatter.Format(at);
    FStamped.Codes.clear();
    FStamped.Codes.reserve(size + FPositions.size() * std::size_t(stamp.size()));
    qsizetype from = 0;
    for (const qsizetype position : FPositions) {
        FStamped.Codes.insert(FStamped.Codes.end(), codes.begin() + from, codes.begin() + position);
        FStamped.Codes.insert(FStamped.Codes.end(), stamp.begin(), stamp.end());
        from = position;
    }
    FStamped.Codes.insert(FStamped.Codes.end(), codes.begin() + from, codes.end());
    FStamped.Escaped.swap(text.Escaped); // stamps hold no escaped unit
    pane.AppendDecoded(FStamped);
}

void TPaneStamps::AppendHex(
    TReceiveView& pane, QByteArrayView bytes, TStampClock::time_point at, bool on, int packetGapMs)
{
    if (on && FPackets.StartsPacket(at, packetGapMs)) {
        const QString stamp = QString::fromLatin1(FFormatter.Format(at));
        pane.AppendText(pane.AtLineStart() ? stamp : QLatin1Char('\n') + stamp);
    }
    pane.AppendHex(bytes);
}
