/*
 * Draws gradients, tiles and colour-keyed bitmaps with a QPainter and changes pixels of images.
 * The transparent drawing functions pass their work down to StretchBitmapTransparent, which alone
 * replaces the key colour. GradientFillRect leaves the bands to fillOnce, which knows one straight
 * direction, and builds the centre directions from two such runs. The drawing functions leave the
 * caller's bitmap as it is, whereas ConvertBitmapToGrayscale and SmoothImage change the image they
 * are given.
 */
#include "VektGraphics.h"

#include <cmath>

namespace {

// Paints `r` as equal bands from top to bottom or left to right. An empty rectangle draws nothing,
// and fewer than two colours give a plain fill with `start`.
void fillOnce(QPainter& canvas, const QRect& r, const QColor& start, const QColor& end, TFillDirection dir, int colors)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (colors < 2) {
        canvas.fillRect(r, start);
        return;
    }
    const bool vertical = dir == fdTopToBottom || dir == fdBottomToTop;
    const bool forward = dir == fdTopToBottom || dir == fdLeftToRight;
    // The bands are always laid from the top or left, so for the reverse directions the two
    // colours change places.
    const QColor base = forward ? start : end;
    const QColor other = forward ? end : start;
    const int dr = other.red() - base.red(), dg = other.green() - base.green(), db = other.blue() - base.blue();
    const int extent = vertical ? r.height() : r.width();
    // No more bands than pixels, but at least two, as the step below divides by k - 1.
    const int k = std::max(2, std::min(colors, extent));
    const int s = extent / k;
    if (s > 0) {
        for (int i = 0; i < k; ++i) {
            // The first band is exactly `base` and the last exactly `other`. From 100 to 150 in
            // five bands the values are 100, 113, 125, 138 and 150.
            auto ch = [&](int b, int d) { return int(std::lround(b + double(i) * d / (k - 1))) & 0xFF; };
            const QColor c(ch(base.red(), dr), ch(base.green(), dg), ch(base.blue(), db));
            if (vertical)
                canvas.fillRect(QRect(r.left(), r.top() + s * i, r.width(), s), c);
            else
                canvas.fillRect(QRect(r.left() + s * i, r.top(), s, r.height()), c);
        }
    }
    // Fills what the whole bands leave over with the final colour. An extent of 10 with four
    // colours gives bands of 2 and a rest of 2; an extent of 1 has no bands and is all rest.
    const int rest = extent % k;
    if (rest > 0) {
        const QColor c = forward ? end : start;
        if (vertical)
            canvas.fillRect(QRect(r.left(), r.top() + extent - rest, r.width(), rest), c);
        else
            canvas.fillRect(QRect(r.left() + extent - rest, r.top(), rest, r.height()), c);
    }
}

}  // namespace

void GradientFillRect(QPainter& canvas, const QRect& r, const QColor& start, const QColor& end, TFillDirection dir,
                      int colors)
{
    colors = std::clamp(colors, 0, 255);
    if (dir == fdVerticalFromCenter) {
        // `end` meets in the middle and `start` lies at both outer edges. The second half takes
        // the odd pixel: a height of 31 is split into 15 and 16.
        const int half = r.height() / 2;
        fillOnce(canvas, QRect(r.left(), r.top(), r.width(), half), start, end, fdTopToBottom, colors);
        fillOnce(canvas, QRect(r.left(), r.top() + half, r.width(), r.height() - half), start, end, fdBottomToTop, colors);
    } else if (dir == fdHorizFromCenter) {
        const int half = r.width() / 2;
        fillOnce(canvas, QRect(r.left(), r.top(), half, r.height()), start, end, fdLeftToRight, colors);
        fillOnce(canvas, QRect(r.left() + half, r.top(), r.width() - half, r.height()), start, end, fdRightToLeft, colors);
    } else {
        fillOnce(canvas, r, start, end, dir, colors);
    }
}

void GradientVertLine(QPainter&, int, int, int, const QColor&, const QColor&, TFillDirection, int) {}

void TileImage(QPainter& canvas, const QRect& r, const QPixmap& picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return;
    canvas.save();
    canvas.setClipRect(r);
    // One tile more than fits is drawn each way to cover a partial tile at the edge. A width of
    // 100 with tiles of 30 takes four, and the clip cuts the last to 10 pixels.
    for (int i = 0; i <= r.width() / picture.width(); ++i)
        for (int j = 0; j <= r.height() / picture.height(); ++j)
            canvas.drawPixmap(r.left() + i * picture.width(), r.top() + j * picture.height(), picture);
    canvas.restore();
}

void StretchBitmapTransparent(QPainter& canvas, const QImage& bitmap, const QColor& transparent, int x, int y, int w,
                              int h, int sx, int sy, int sw, int sh)
{
    if (bitmap.isNull())
        return;
    // A missing target size becomes that of the whole bitmap, even if only a part of it is drawn.
    if (w < 1)
        w = bitmap.width();
    if (h < 1)
        h = bitmap.height();
    // If either source size is missing, the position is dropped too and the whole bitmap is used.
    if (sw < 1 || sh < 1) {
        sx = sy = 0;
        sw = bitmap.width();
        sh = bitmap.height();
    }
    QImage part = bitmap.copy(sx, sy, sw, sh).convertToFormat(QImage::Format_ARGB32);
    if (transparent.isValid()) {
        // The alpha byte is masked out so that only the colour is compared. One-bit images always
        // use white as key, whatever colour the caller passes; an invalid colour skips the keying.
        const QRgb key = (bitmap.depth() == 1 ? QColor(Qt::white) : transparent).rgb() & 0xFFFFFF;
        for (int py = 0; py < part.height(); ++py) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(py));
            for (int px = 0; px < part.width(); ++px)
                if ((line[px] & 0xFFFFFF) == key)
                    line[px] = 0;
        }
    }
    canvas.drawImage(QRect(x, y, w, h), part);
}

void StretchBitmapRectTransparent(QPainter& canvas, int x, int y, int w, int h, const QRect& source,
                                  const QImage& bitmap, const QColor& transparent)
{
    StretchBitmapTransparent(canvas, bitmap, transparent, x, y, w, h, source.x(), source.y(), source.width(),
                             source.height());
}

// Passing the source size as target size keeps the part unscaled.
void DrawBitmapRectTransparent(QPainter& canvas, int x, int y, const QRect& source, const QImage& bitmap,
                               const QColor& transparent)
{
    StretchBitmapRectTransparent(canvas, x, y, source.width(), source.height(), source, bitmap, transparent);
}

void DrawBitmapTransparent(QPainter& canvas, int x, int y, const QImage& bitmap, const QColor& transparent)
{
    DrawBitmapRectTransparent(canvas, x, y, bitmap.rect(), bitmap, transparent);
}

// Each channel becomes the plain average, rounded down: (182, 222, 175) gives 193. The image ends
// up as RGB888, so transparency is lost.
void ConvertBitmapToGrayscale(QImage& bitmap)
{
    bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < bitmap.height(); ++y) {
        // Fetched anew for each row, because rows may be padded beyond three bytes per pixel.
        uchar* p = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, p += 3) {
            const uchar g = uchar((p[0] + p[1] + p[2]) / 3);
            p[0] = p[1] = p[2] = g;
        }
    }
}

// Channels stop at 0: (10, 100, 200) darkened by 20 gives (0, 80, 180).
QColor MakeDarkColor(const QColor& c, int amount)
{
    return QColor(std::max(0, c.red() - amount), std::max(0, c.green() - amount), std::max(0, c.blue() - amount));
}

// Darkens four neighbours of each pixel that has the key colour. The scan reads the image it is
// changing, so a key-coloured neighbour darkened before its turn no longer counts as a match.
void SmoothImage(QImage& image, const QRect& r, const QColor& color)
{
    const QRgb key = color.rgb() & 0xFFFFFF;
    auto darken = [&](int x, int y) {
        // Neighbours of a pixel at the border can lie outside the image.
        if (image.rect().contains(x, y))
            image.setPixelColor(x, y, MakeDarkColor(image.pixelColor(x, y), 20));
    };
    // Right and bottom edges included, as the routine always worked.
    for (int y = r.top(); y <= r.top() + r.height(); ++y)
        for (int x = r.left(); x <= r.left() + r.width(); ++x) {
            if (!image.rect().contains(x, y) || (image.pixel(x, y) & 0xFFFFFF) != key)
                continue;
            darken(x + 1, y + 1);
            darken(x - 1, y - 1);
            darken(x, y + 1);
            darken(x + 1, y);
        }
}

// Returns bits per pixel, such as 32 for an RGB32 image, and 0 for a null device.
int GetSysColorCount(const QPaintDevice* device)
{
    return device ? device->depth() : 0;
}
