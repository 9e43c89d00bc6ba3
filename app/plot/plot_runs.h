#pragma once

// Vertical runs of one colour set straight into the scanlines of an opaque image (the plot's
// layer), one run per pixel column of the view, rows worked out from values. This is how a dense
// series is drawn: a run per column is far cheaper than stroking a line up and down each one.

#include <QImage>

#include <algorithm>
#include <cstdint>

class TPlotRuns {
public:
    // Values y0 .. y1 span `height` pixels from the image's top down (y1 at the top); the view's
    // columns are each as wide as the image's device pixel ratio.
    TPlotRuns(QImage& image, QRgb colour, double y0, double y1, double height)
        : FBits(image.bits())
        , FStride(image.bytesPerLine() / qsizetype(sizeof(QRgb)))
        , FWidth(image.width())
        , FLastRow(image.height() - 1)
        , FRatio(image.devicePixelRatio())
        , FColour(colour)
        , FScale(height / (y1 - y0))
        , FOffset(height + y0 * FScale)
    {
    }

    // The row a value falls in, held inside the image (rows count from the top).
    int Row(double y) const
    {
        double row = FOffset - y * FScale;
        // Written so that a NaN lands on the first row.
        row = row > 0 ? row : 0;
        row = row < FLastRow ? row : FLastRow;
        return int(row);
    }

    // Sets rows top .. bottom (top <= bottom) of view column `column`.
    void Fill(int column, int top, int bottom) const
    {
        if (FRatio == 1) {
            column = std::min(column, FWidth - 1);
            QRgb* pixel = reinterpret_cast<QRgb*>(FBits) + top * FStride + column;
            for (int y = top; y <= bottom; ++y, pixel += FStride)
                *pixel = FColour;
            return;
        }
        const int x0 = std::min(int(column * FRatio + 0.5), FWidth - 1);
        const int x1 = std::min(std::max(x0 + 1, int((column + 1) * FRatio + 0.5)), FWidth);
        bottom = std::min(std::max(bottom, top + int(FRatio) - 1), FLastRow);
        QRgb* line = reinterpret_cast<QRgb*>(FBits) + top * FStride;
        for (int y = top; y <= bottom; ++y, line += FStride)
            std::fill(line + x0, line + x1, FColour);
    }

private:
    uchar* FBits;
    qsizetype FStride;
    int FWidth;
    int FLastRow;
    double FRatio;
    QRgb FColour;
    double FScale;
    double FOffset;
};
