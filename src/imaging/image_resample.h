#pragma once

#include <QImage>

namespace quarnel {

// Scales an ARGB32 (not premultiplied) picture to width × height with a triangle (bilinear)
// filter whose support widens with the reduction, and returns 8-bit RGB. Alpha is dropped:
// each pixel keeps its stored colour, nothing is composited onto a background.
QImage resampleTriangleToRgb(const QImage &argb, int width, int height);

// The same picture as 8-bit RGB without any resampling; alpha is dropped as above.
QImage dropAlphaToRgb(const QImage &argb);

}  // namespace quarnel
