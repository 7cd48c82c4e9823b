/*
 * Turns an encoded picture into a JPEG whose longer side has the requested length. The steps run
 * in a fixed order: recognise the format, check the declared size, decode, scale, encode. Each
 * step that fails sets the message and returns false, and the result is filled in only after the
 * JPEG has been written.
 */
#include "imaging/share_image_preparation.h"

#include "imaging/image_resample.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace quarnel {

namespace {

bool isAcceptedFormat(const QByteArray &format)
{
    return format == "jpeg" || format == "png" || format == "webp";
}

}  // namespace

QSize fitIntoSquare(QSize upright, int maxEdge)
{
    // The smaller ratio wins, so both sides fit: 4000 × 3000 with an edge of 1000 has ratios 0.25
    // and 0.33 and becomes 1000 × 750. Both sides must be above zero, as they are divisors.
    const double ratio = std::min(double(maxEdge) / upright.width(), double(maxEdge) / upright.height());
    // Very narrow pictures would otherwise round to nothing: 5000 × 2 with an edge of 1000 gives a
    // height of 0.4, which is raised to 1.
    return QSize(std::max(1, int(std::lround(upright.width() * ratio))),
                 std::max(1, int(std::lround(upright.height() * ratio))));
}

bool prepareShareImage(const QByteArray &encoded, int maxEdge, int quality, PreparedImage *result, QString *error)
{
    QBuffer input;
    input.setData(encoded);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);  // applies the EXIF orientation
    const QByteArray format = reader.format();
    if (!isAcceptedFormat(format)) {
        *error = format.isEmpty()
                     ? QStringLiteral("Das Bildformat wurde nicht erkannt (erwartet: JPEG, PNG oder WebP).")
                     : QStringLiteral("Das Bildformat „%1“ wird nicht unterstützt (erwartet: JPEG, PNG oder WebP).")
                           .arg(QString::fromLatin1(format));
        return false;
    }
    // Refuse before decoding what a small file could claim to be (a decompression bomb).
    const QSize declared = reader.size();
    if (declared.isValid()) {
        // Four bytes per pixel, computed in double because the product can exceed an int. 12000 ×
        // 12000 needs 576,000,000 bytes and is over the limit of 536,870,912. A quarter turn by
        // EXIF swaps the sides but not the product.
        const double bytes = double(declared.width()) * double(declared.height()) * 4.0;
        if (bytes > double(kDecodeLimitMiB) * 1024.0 * 1024.0) {
            *error = QStringLiteral("Das Bild ist zu groß zum Dekodieren (%1 × %2 Pixel, Grenze %3 MiB).")
                         .arg(declared.width())
                         .arg(declared.height())
                         .arg(kDecodeLimitMiB);
            return false;
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        *error = QStringLiteral("Das Bild kann nicht gelesen werden: %1").arg(reader.errorString());
        return false;
    }
    // Straight (not premultiplied) alpha keeps the stored colour of transparent pixels.
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    // Measured on the decoded picture, which is already upright, and not on the declared size.
    const QSize target = fitIntoSquare(picture.size(), maxEdge);
    const QImage rgb = target == picture.size() ? dropAlphaToRgb(picture)
                                                : resampleTriangleToRgb(picture, target.width(), target.height());
    // Frees the decoded pixels before encoding, which lowers the peak memory use.
    picture = QImage();

    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(rgb)) {
        *error = QStringLiteral("Das JPEG kann nicht geschrieben werden: %1").arg(writer.errorString());
        return false;
    }
    result->jpeg = output.data();
    result->width = rgb.width();
    result->height = rgb.height();
    return true;
}

}  // namespace quarnel
