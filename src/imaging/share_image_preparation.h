#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace quarnel {

struct PreparedImage
{
    QByteArray jpeg;
    int width = 0;
    int height = 0;
};

// Size that fits w × h into a square of maxEdge, each side rounded and at least 1. A smaller
// picture is enlarged until it touches the square.
QSize fitIntoSquare(QSize upright, int maxEdge);

// Decodes a JPEG, PNG or WebP picture, turns it upright by its EXIF orientation, fits it into
// the square and encodes it as a baseline JPEG without metadata. On failure returns false with
// a German message.
bool prepareShareImage(const QByteArray &encoded, int maxEdge, int quality, PreparedImage *result, QString *error);

// Decoding refuses pictures that would need more memory than this.
inline constexpr int kDecodeLimitMiB = 512;

}  // namespace quarnel
