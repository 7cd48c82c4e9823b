#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quarnel {

// Base64 with the standard alphabet and canonical "=" padding, as the page sends it. Anything
// else (other characters, missing or extra padding, stray bits in the last symbol) is refused
// with a message that says where.
std::optional<QByteArray> decodeBase64Strict(const QString &text, QString *error);

QString encodeBase64(const QByteArray &bytes);

}  // namespace quarnel
