#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quarnel::oauth {

// Pieces of Google's authorization-code flow with PKCE for installed applications, free of I/O.

// Characters drawn uniformly from A–Z, a–z, 0–9 by the system's secure generator.
QString randomAlphanumeric(int length);

// S256: SHA-256 of the verifier's ASCII bytes, Base64 with the URL-safe alphabet, no padding.
QString codeChallenge(const QString &verifier);

struct AuthorizationRequest
{
    QUrl endpoint;
    QString clientId;
    QString redirectUri;
    QString challenge;
    QString state;
    bool picker = false;
};

inline constexpr char kScope[] = "https://www.googleapis.com/auth/drive.file";

QUrl authorizationUrl(const AuthorizationRequest &request);

// The request target of the browser's callback request (first line, second word), or the
// message that ends the flow.
struct CallbackTarget
{
    QString target;
    QString error;
};
CallbackTarget callbackTarget(const QByteArray &request);

// Query parameters of the callback; for each the last occurrence counts.
struct CallbackParameters
{
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<QString> error;
    std::optional<QString> pickedFileIds;
};
// Parses "http://127.0.0.1:{port}" + target. Returns nothing with the parser's text in *error.
std::optional<CallbackParameters> callbackParameters(int port, const QString &target, QString *error);

bool prefersEnglish(const QString &language);
QByteArray callbackAnswer(bool success, bool english);

// The message that ends a flow after the callback, or nothing when it may go on. The first
// match wins: Google's error, a missing or wrong state, a missing code.
std::optional<QString> callbackProblem(const CallbackParameters &parameters, const QString &expectedState);

// Picker mode: exactly one picked file id after splitting at commas and dropping empty pieces.
bool exactlyOnePickedFile(const QString &pickedFileIds);

struct TokenReply
{
    QString accessToken;
    std::optional<QString> refreshToken;
    qint64 expiresIn = 3600;
};
// Reads the token endpoint's answer; on failure *error holds the whole message.
std::optional<TokenReply> parseTokenReply(int status, const QByteArray &body, QString *error);

struct StoredSignIn
{
    QString clientId;
    QString refreshToken;  // as stored: Base64 of protected bytes, or a plain token
};
std::optional<StoredSignIn> parseStoredSignIn(const QByteArray &file);
// Two-space indentation, no trailing newline.
QByteArray serializeStoredSignIn(const StoredSignIn &signIn);

}  // namespace quarnel::oauth
