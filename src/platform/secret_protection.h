#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quarnel::platform {

// Protects a secret for the current user before it is written to a file: on Windows with the
// per-user data protection service, elsewhere with a key kept in the desktop's Secret Service
// (AES-256-GCM). Returns nothing when no protection service is reachable; the caller must then
// not write the secret at all.
std::optional<QByteArray> protectForUser(const QByteArray &plain, QString *why);

// The secret again, or nothing when these bytes were not protected for this user (or the
// protection service is not reachable).
std::optional<QByteArray> unprotectForUser(const QByteArray &protectedBytes);

}  // namespace quarnel::platform
