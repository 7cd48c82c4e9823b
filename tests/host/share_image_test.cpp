/*
 * Checks the share image command from Base64 input to the finished JPEG, together with the size
 * calculation and the resampling it builds on. run plays the caller: it encodes a file, calls the
 * command and unpacks either the error text or the returned picture. Most test pictures are plain
 * areas of colour, so that JPEG loss stays within small tolerances and a wrong turn, size or
 * colour still shows.
 */
#include "commands/share_image.h"
#include "core/base64.h"
#include "image_fixtures.h"
#include "imaging/image_resample.h"
#include "imaging/share_image_preparation.h"

#include <QImageReader>
#include <QJsonObject>
#include <QPainter>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

namespace {

// After a failure only ok and message carry meaning; after a success message stays empty and the
// other fields are filled.
struct Result
{
    bool ok = false;
    QString message;
    QByteArray jpeg;
    int width = 0;
    int height = 0;
    QImage decoded;
};

Result run(const QByteArray &file, qint64 maxEdge = 1280, qint64 quality = 75)
{
    // The limit is a global setting of QImageReader, so it is set before each command to decode
    // under kDecodeLimitMiB regardless of what ran earlier.
    QImageReader::setAllocationLimit(kDecodeLimitMiB);
    const Outcome outcome = shareImageCommand(encodeBase64(file), maxEdge, quality);
    Result result;
    result.ok = outcome.ok;
    if (!outcome.ok) {
        result.message = outcome.value.toString();
        return result;
    }
    const QJsonObject object = outcome.value.toObject();
    QString error;
    // Data that does not decode becomes an empty array and then a null image, which the size
    // checks of the tests catch.
    result.jpeg = decodeBase64Strict(object.value(QStringLiteral("data")).toString(), &error).value_or(QByteArray());
    result.width = object.value(QStringLiteral("width")).toInt();
    result.height = object.value(QStringLiteral("height")).toInt();
    result.decoded = QImage::fromData(result.jpeg, "jpeg");
    return result;
}

QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

void expectNear(QRgb actual, QColor expected, int tolerance, const char *where)
{
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance) << where;
}

}  // namespace

TEST(ShareImage, FitsIntoTheSquare)
{
    // The longer side always becomes the edge, even if the picture has to grow, and the other side
    // is rounded: 1001 x 3 in 1000 gives 2.997 and thus 3. It never drops below one pixel, as 1 x
    // 10000 in 100 shows, where 0.01 becomes 1.
    const struct
    {
        int w, h, edge, outW, outH;
    } cases[] = {
        {4000, 3000, 1280, 1280, 960}, {3000, 4000, 1280, 960, 1280}, {1280, 1280, 1280, 1280, 1280},
        {640, 480, 1280, 1280, 960},   {1, 10000, 100, 1, 100},       {1001, 3, 1000, 1000, 3},
        {333, 333, 100, 100, 100},     {2, 1, 4096, 4096, 2048},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fitIntoSquare(QSize(c.w, c.h), c.edge), QSize(c.outW, c.outH))
            << c.w << "x" << c.h << " in " << c.edge;
}

TEST(ShareImage, ExifOrientationSixTurnsThePictureUpright)
{
    // Red in the stored top-left corner; turned 90° clockwise it belongs top-right.
    QImage stored = filled(4000, 3000, QColor(20, 40, 200));
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is encoded.
    QPainter(&stored).fillRect(0, 0, 800, 600, QColor(220, 20, 20));
    const Result r = run(fixtures::withExifOrientation(fixtures::encode(stored, "jpeg"), 6));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QSize(r.width, r.height), QSize(960, 1280));
    EXPECT_EQ(r.decoded.size(), QSize(960, 1280));
    // Turned, the red area is 600 x 800 of 3000 x 4000; scaled by 0.32 it covers 192 x 256 pixels,
    // from x = 768 to the right edge. Hence 940 lies inside it and 20 outside.
    expectNear(r.decoded.pixel(940, 20), QColor(220, 20, 20), 12, "top-right");
    expectNear(r.decoded.pixel(20, 20), QColor(20, 40, 200), 12, "top-left");
    const auto facts = fixtures::inspectJpeg(r.jpeg);
    EXPECT_TRUE(facts.baseline);
    EXPECT_EQ(facts.components, 3);
    // The pixels are already upright, so an orientation tag left in the file would make viewers
    // turn them again.
    EXPECT_FALSE(facts.hasExif);
}

TEST(ShareImage, PictureOfTheRightSizeIsOnlyReencoded)
{
    // Fine one-pixel stripes would be smeared by any resampling.
    QImage stripes(1280, 1280, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x % 2) ? qRgb(250, 250, 250) : qRgb(10, 60, 10));
    const Result r = run(fixtures::encode(stripes, "png"), 1280, 75);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QSize(r.width, r.height), QSize(1280, 1280));
    // Equal bytes are a stricter test than similar pixels: the result has to match a direct
    // encoding of the source at the same quality.
    EXPECT_EQ(r.jpeg, fixtures::encode(stripes.convertToFormat(QImage::Format_RGB888), "jpeg", 75));
}

TEST(ShareImage, SmallPicturesAreEnlargedAndAllInputFormatsWork)
{
    // The rows cover enlarging and shrinking as well as the three accepted formats. Reading and
    // writing webp needs Qt's plugin for it.
    const struct
    {
        const char *format;
        int w, h, edge, outW, outH;
    } cases[] = {
        {"jpeg", 640, 480, 1280, 1280, 960},
        {"png", 480, 640, 1280, 960, 1280},
        {"webp", 300, 200, 150, 150, 100},
        {"png", 2, 1, 4096, 4096, 2048},
    };
    for (const auto &c : cases) {
        const Result r = run(fixtures::encode(filled(c.w, c.h, QColor(90, 140, 60)), c.format), c.edge);
        ASSERT_TRUE(r.ok) << c.format << ": " << r.message.toStdString();
        EXPECT_EQ(QSize(r.width, r.height), QSize(c.outW, c.outH)) << c.format;
        EXPECT_EQ(r.decoded.size(), QSize(c.outW, c.outH)) << c.format;
        expectNear(r.decoded.pixel(c.outW / 2, c.outH / 2), QColor(90, 140, 60), 4, c.format);
    }
}

TEST(ShareImage, TransparentPixelsKeepTheirStoredColour)
{
    // ARGB32 keeps the colour of a pixel with alpha 0, which a premultiplied format would lose.
    // The command has to drop the alpha channel, not blend the picture onto a background.
    QImage clear(200, 200, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 30, 40, 0));
    const QByteArray png = fixtures::encode(clear, "png");
    // 200 is the picture's own size and needs no scaling, while 77 goes through the resampler;
    // both ways must keep the colour.
    for (const int edge : {200, 77}) {
        const Result r = run(png, edge);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_FALSE(r.decoded.hasAlphaChannel());
        expectNear(r.decoded.pixel(r.width / 2, r.height / 2), QColor(200, 30, 40), 6, "centre");
    }
}

TEST(ShareImage, GreyAndSixteenBitPicturesBecomeRgb)
{
    QImage grey(64, 32, QImage::Format_Grayscale8);
    grey.fill(128);
    QImage deep(64, 32, QImage::Format_RGBA64);
    deep.fill(QColor(10, 200, 90));
    for (const QImage &image : {grey, deep}) {
        const Result r = run(fixtures::encode(image, "png"), 32);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(QSize(r.width, r.height), QSize(32, 16));
        // A grey source would also fit into a one-component JPEG; the command has to write three
        // regardless.
        EXPECT_EQ(fixtures::inspectJpeg(r.jpeg).components, 3);
    }
}

TEST(ShareImage, RangesAreChecked)
{
    const QByteArray png = fixtures::encode(filled(4, 4, Qt::gray), "png");
    // Edges from 1 to 4096 and qualities from 1 to 100 are allowed. The rows test both limits and
    // the values just outside them.
    const struct
    {
        qint64 edge, quality;
        bool ok;
    } cases[] = {
        {0, 75, false}, {4097, 75, false}, {1280, 0, false}, {1280, 101, false}, {1, 1, true}, {4096, 100, true},
    };
    for (const auto &c : cases) {
        const Result r = run(png, c.edge, c.quality);
        EXPECT_EQ(r.ok, c.ok) << c.edge << "/" << c.quality;
        if (!c.ok)
            EXPECT_EQ(r.message, QStringLiteral("Ungültige Bildgröße oder JPEG-Qualität."));
    }
}

TEST(ShareImage, BadInputFailsWithAMessage)
{
    const QByteArray jpeg = fixtures::encode(filled(400, 300, Qt::darkGreen), "jpeg");
    // Each row fails at a different step: the first 120 bytes still identify a JPEG but hold no
    // complete picture, the noise matches no format, BMP is recognised but not accepted, and the
    // last claims 60000 x 60000 pixels, about 14.4 GB at four bytes each.
    const struct
    {
        const char *name;
        QByteArray file;
        const char *messageStart;
    } cases[] = {
        {"truncated JPEG", jpeg.left(120), "Das Bild kann nicht gelesen werden"},
        {"noise", QByteArray(5000, '\x5a'), "Das Bildformat wurde nicht erkannt"},
        {"BMP", fixtures::encode(filled(8, 8, Qt::red), "bmp"), "Das Bildformat „bmp“ wird nicht unterstützt"},
        {"bomb", fixtures::pngClaiming(60000, 60000), "Das Bild ist zu groß zum Dekodieren (60000 × 60000 Pixel"},
    };
    for (const auto &c : cases) {
        const Result r = run(c.file);
        ASSERT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.messageStart)))
            << c.name << ": " << r.message.toStdString();
    }
    // The text has 10 characters, which leaves a remainder of 2 when divided by 4.
    EXPECT_EQ(shareImageCommand(QStringLiteral("not base64"), 100, 75).value.toString(),
              QStringLiteral("Ungültige Base64-Daten: die Länge 10 ist kein Vielfaches von 4."));
}

TEST(Resample, KeepsFlatColourAndAveragesFineDetail)
{
    QImage flat(37, 23, QImage::Format_RGB32);
    flat.fill(qRgb(12, 200, 99));
    // The comparison is exact, so the weights of each target pixel have to add up to one without
    // rounding drift, even at uneven ratios such as 37 to 10.
    const QImage small = resampleTriangleToRgb(flat, 10, 7);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            ASSERT_EQ(small.pixel(x, y), qRgb(12, 200, 99)) << x << "," << y;

    QImage checker(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            checker.setPixel(x, y, ((x + y) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage half = resampleTriangleToRgb(checker, 50, 50);
    // Halving mixes black and white in equal parts, which gives 127.5, hence 128 with a tolerance
    // of 1. The outermost pixels are left out because the filter is cut off at the border and the
    // parts are no longer equal there.
    for (int y = 1; y < 49; ++y)
        for (int x = 1; x < 49; ++x)
            ASSERT_NEAR(qRed(half.pixel(x, y)), 128, 1) << x << "," << y;
}
