#pragma once

// The receive pane's pixels: a pane of `size` in the window's font, without a caret, showing
// `text` alone; and the count of the pixels of an image that are of a kind.

#include "app/receive/pane/receive_view.h"
#include "app/window/window_font.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

// `paneFont`, when given, receives the font the pane draws with (kerning off), for drawing the
// same text elsewhere.
inline QImage PaneImage(const QString& text, QSize size, QFont* paneFont = nullptr)
{
    TReceiveView view;
    view.setFont(WindowFont());
    view.setFocusPolicy(Qt::NoFocus); // no caret
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.AppendText(text);
    QApplication::processEvents();
    if (paneFont) {
        *paneFont = view.font();
        paneFont->setKerning(false);
    }
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

template <typename TIs> int CountPixels(const QImage& image, TIs is)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += is(image.pixel(x, y));
    return count;
}
