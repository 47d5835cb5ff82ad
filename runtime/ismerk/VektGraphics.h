#pragma once
// Drawing routines of the owner-drawn controls. Rectangles are (left, top, width, height);
// nothing keeps state.
#include "ismerk_export.h"
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>

enum TFillDirection : quint8 {
    fdTopToBottom = 0,
    fdBottomToTop = 1,
    fdLeftToRight = 2,
    fdRightToLeft = 3,
    fdVerticalFromCenter = 4,
    fdHorizFromCenter = 5
};

// Bands from `start` to `end` (number of colours 0..255; below 2 a solid fill of `start`).
ISMERK_EXPORT void GradientFillRect(QPainter& canvas, const QRect& r, const QColor& start, const QColor& end, TFillDirection dir,
                      int colors);
// Kept for callers; draws nothing.
void GradientVertLine(QPainter& canvas, int x, int y1, int y2, const QColor& start, const QColor& end,
                      TFillDirection dir, int colors);
// Repeats the picture over the rectangle, clipped to it.
ISMERK_EXPORT void TileImage(QPainter& canvas, const QRect& r, const QPixmap& picture);
// Copies the source part of the bitmap into the target box, stretched, leaving out the pixels
// of `transparent` (an invalid colour: no transparent colour). A target size below 1 takes the
// bitmap's; a source size below 1 takes the whole bitmap.
void StretchBitmapTransparent(QPainter& canvas, const QImage& bitmap, const QColor& transparent, int x, int y, int w,
                              int h, int sx, int sy, int sw, int sh);
void StretchBitmapRectTransparent(QPainter& canvas, int x, int y, int w, int h, const QRect& source,
                                  const QImage& bitmap, const QColor& transparent);
void DrawBitmapRectTransparent(QPainter& canvas, int x, int y, const QRect& source, const QImage& bitmap,
                               const QColor& transparent);
ISMERK_EXPORT void DrawBitmapTransparent(QPainter& canvas, int x, int y, const QImage& bitmap, const QColor& transparent);
// 24-bit colour, every pixel grey ((r + g + b) / 3).
ISMERK_EXPORT void ConvertBitmapToGrayscale(QImage& bitmap);
// The colour with `amount` taken from each channel, none below 0.
ISMERK_EXPORT QColor MakeDarkColor(const QColor& c, int amount);
// Darkens by 20 the neighbours (x+1,y+1), (x-1,y-1), (x,y+1), (x+1,y) of every pixel of `color`
// inside r (both edges included), rows from the top.
void SmoothImage(QImage& image, const QRect& r, const QColor& color);
int GetSysColorCount(const QPaintDevice* device);   // colour depth in bits
inline int HeightOf(const QRect& r) { return r.height(); }
inline int WidthOf(const QRect& r) { return r.width(); }
