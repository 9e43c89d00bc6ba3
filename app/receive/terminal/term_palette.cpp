#include "app/receive/terminal/term_palette.h"

#include "app/receive/pane/receive_view.h"

#include <algorithm>
#include <array>

namespace {

// Black, red, green, yellow, blue, magenta, cyan, white, then the bright ones. As text, white
// and yellow would vanish on white, so text takes greys and a dark amber for them.
constexpr std::array<QRgb, 16> TextBase
    = { 0x000000, 0xB21818, 0x18821C, 0x8A6A00, 0x1C3FC0, 0x9A1E9A, 0x10777F, 0x6E6E6E, 0x4A4A4A,
          0xE02A2A, 0x2AA02A, 0xA88400, 0x3A6AF0, 0xC03CC0, 0x1A9AA4, 0x8C8C8C };
constexpr std::array<QRgb, 16> BackgroundBase
    = { 0x000000, 0xF0B4B4, 0xB8E6B8, 0xF4E8A0, 0xB8C8F4, 0xE8B8E8, 0xB0E4E8, 0xE4E4E4, 0x808080,
          0xFF9C9C, 0x98F098, 0xFFF480, 0x9CB4FF, 0xF4A0F4, 0x9CF0F4, 0xFFFFFF };

constexpr QRgb Black = 0x000000;
constexpr QRgb White = 0xFFFFFF;

// Relative luminance in thousandths, near enough for deciding whether text reads.
int Luma(QRgb rgb)
{
    return (2126 * qRed(rgb) + 7152 * qGreen(rgb) + 722 * qBlue(rgb)) / 2550;
}

QRgb Readable(QRgb rgb)
{
    constexpr int MaxLuma = 550;
    const int luma = Luma(rgb);
    if (luma <= MaxLuma)
        return rgb;
    const auto scale = [luma](int c) { return c * MaxLuma / luma; };
    return qRgb(scale(qRed(rgb)), scale(qGreen(rgb)), scale(qBlue(rgb)));
}

// The colour asked for, or `fallback` for the default; base colours from `base`.
QRgb Resolve(uint32_t colour, const std::array<QRgb, 16>& base, QRgb fallback)
{
    const uint32_t value = TTermColour::ValueOf(colour);
    switch (TTermColour::KindOf(colour)) {
    case TTermColour::TKind::Indexed:
        return value < 16 ? base[value] : PaletteRgb(int(value));
    case TTermColour::TKind::Rgb:
        return QRgb(value);
    default:
        return fallback;
    }
}

QRgb Blend(QRgb a, QRgb b)
{
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

} // namespace

QRgb PaletteRgb(int index)
{
    if (index < 16)
        return BackgroundBase[std::size_t(index)];
    if (index < 232) {
        const int i = index - 16;
        const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        return qRgb(level(i / 36), level(i / 6 % 6), level(i % 6));
    }
    const int grey = 8 + 10 * (index - 232);
    return qRgb(grey, grey, grey);
}

TTermColours ColoursOf(const TSgr& sgr)
{
    const bool ownBackground = sgr.Bg != 0;
    QRgb text = sgr.Flags & TSgr::Sent ? TReceiveView::SentRgb : Resolve(sgr.Fg, TextBase, Black);
    QRgb background = Resolve(sgr.Bg, BackgroundBase, White);
    if (!ownBackground && !(sgr.Flags & TSgr::Inverse))
        text = Readable(text);
    if (sgr.Flags & TSgr::Inverse)
        std::swap(text, background);
    if (sgr.Flags & TSgr::Faint)
        text = Blend(text, background);
    const bool plain = !ownBackground && !(sgr.Flags & TSgr::Inverse);
    return { QColor::fromRgb(text), plain ? QColor() : QColor::fromRgb(background) };
}
