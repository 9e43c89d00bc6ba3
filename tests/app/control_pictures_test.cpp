// Control pictures in the receive pane must be told apart whatever fonts the machine has.

#include "support/pane_image.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// One fixed size for all pictures, because QImage counts images of different sizes as unequal and
// the comparison would then prove nothing about the glyphs.
QImage Shown(const QString& text)
{
    return PaneImage(text, QSize(200, 60));
}

int DarkPixels(const QImage& image)
{
    return CountPixels(image, [](QRgb p) { return qGray(p) < 160; });
}

} // namespace

TEST(ControlPictures, NulEscBellAndDeletePaintDifferentPixels)
{
    // The pictures sit at U+2400 plus the control code, so ESC, 0x1B, is U+241B. Delete, 0x7F, is
    // outside that row and has its own place at U+2421.
    const QString pictures[] = { QString(QChar(0x2400)), QString(QChar(0x241B)),
        QString(QChar(0x2407)), QString(QChar(0x2421)), QString(QChar(0x2401)) };
    std::vector<QImage> images;
    for (const QString& picture : pictures) {
        images.push_back(Shown(picture));
        EXPECT_GT(DarkPixels(images.back()), 4)
            << "U+" << QString::number(picture[0].unicode(), 16).toStdString() << " paints nothing";
    }
    // Starting b after a compares each pair once: five pictures make ten pairs.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b])
                << "U+" << QString::number(pictures[a][0].unicode(), 16).toStdString() << " and U+"
                << QString::number(pictures[b][0].unicode(), 16).toStdString()
                << " paint the same pixels";
}
