#pragma once

#include <QByteArray>
#include <QImage>

namespace fixtures {

QByteArray encode(const QImage &image, const char *format, int quality = 90);
// Puts an EXIF block carrying only the orientation tag right after the JPEG's start marker.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);
// A tiny PNG whose header claims width × height pixels (a decompression bomb).
QByteArray pngClaiming(quint32 width, quint32 height);
// Markers of a JPEG stream: whether it is baseline, its component count and whether an EXIF
// block is present.
struct JpegFacts
{
    bool baseline = false;
    int components = 0;
    bool hasExif = false;
};
JpegFacts inspectJpeg(const QByteArray &jpeg);

}  // namespace fixtures
