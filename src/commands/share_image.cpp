/*
 * Turns a Base64 image into a Base64 JPEG with its width and height, passing on the first error
 * from decoding or preparation.
 */
#include "commands/share_image.h"

#include "core/base64.h"
#include "imaging/share_image_preparation.h"

#include <QJsonObject>

namespace quarnel {

Outcome shareImageCommand(const QString &base64, qint64 maxEdge, qint64 quality)
{
    // Tested before anything is decoded, so bad numbers cost no work. The limits also guarantee
    // that the casts to int below lose nothing.
    if (maxEdge < 1 || maxEdge > 4096 || quality < 1 || quality > 100)
        return Outcome::failure(QStringLiteral("Ungültige Bildgröße oder JPEG-Qualität."));
    QString error;
    const auto bytes = decodeBase64Strict(base64, &error);
    if (!bytes)
        return Outcome::failure(error);
    PreparedImage prepared;
    if (!prepareShareImage(*bytes, int(maxEdge), int(quality), &prepared, &error))
        return Outcome::failure(error);
    return Outcome::success(QJsonObject{
        {QStringLiteral("data"), encodeBase64(prepared.jpeg)},
        {QStringLiteral("width"), prepared.width},
        {QStringLiteral("height"), prepared.height},
    });
}

}  // namespace quarnel
