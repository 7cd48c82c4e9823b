/*
 * Builds image files in memory for the tests and reads basic facts back from JPEG bytes. encode
 * produces an ordinary file; the other builders then edit such bytes, splicing in an EXIF segment
 * or rewriting the size in a PNG header. EXIF data marked MM and PNG fields are both big-endian,
 * so they share the append helpers.
 */
#include "image_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

namespace fixtures {

namespace {

void appendBig16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void appendBig32(QByteArray &out, quint32 v)
{
    appendBig16(out, quint16(v >> 16));
    appendBig16(out, quint16(v & 0xFFFF));
}

// Bitwise CRC-32 as PNG uses it. 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("fixture encoding failed: %s", qPrintable(writer.errorString()));
    return buffer.data();
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // MM announces big-endian numbers. The explicit length is needed because the literal contains
    // a zero byte.
    QByteArray tiff("MM\0*", 4);
    appendBig32(tiff, 8);       // first IFD right after the header
    appendBig16(tiff, 1);       // one entry
    appendBig16(tiff, 0x0112);  // Orientation
    appendBig16(tiff, 3);       // SHORT
    appendBig32(tiff, 1);
    // A SHORT fills the first half of the four-byte value field; the two bytes after it are
    // padding.
    appendBig16(tiff, quint16(orientation));
    appendBig16(tiff, 0);
    appendBig32(tiff, 0);  // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 + 26 bytes of payload give 34.
    appendBig16(segment, quint16(payload.size() + 2));
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    QByteArray png = encode(tiny, "png");
    // IHDR data starts after the signature (8), length (4) and type (4).
    QByteArray header;
    appendBig32(header, width);
    appendBig32(header, height);
    png.replace(16, 8, header);
    QByteArray crc;
    // The checksum covers type and data, bytes 12 to 28, and is stored at 29. It has to be
    // computed after the new size is in place, or a reader would reject the header.
    appendBig32(crc, crc32(png.mid(12, 4 + 13)));
    png.replace(29, 4, crc);
    return png;
}

JpegFacts inspectJpeg(const QByteArray &jpeg)
{
    JpegFacts facts;
    // Skips the two-byte start marker, which has no length field.
    int i = 2;
    while (i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const quint8 marker = quint8(jpeg[i + 1]);
        const int length = (quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]);
        if (marker == 0xE1 && jpeg.mid(i + 4, 4) == "Exif")
            facts.hasExif = true;
        // These are the frame headers; C4, C8 and CC lie in the same range but are none. The
        // component count follows marker (2), length (2), precision (1), height (2) and width (2),
        // hence offset 9.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            facts.baseline = marker == 0xC0;
            facts.components = quint8(jpeg[i + 9]);
        }
        // Compressed data follows the scan header, so stepping on by segment length would no
        // longer work.
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return facts;
}

}  // namespace fixtures
