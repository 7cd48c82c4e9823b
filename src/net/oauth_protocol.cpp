/*
 * Builds and reads the texts of a browser sign-in without network or file access. authorizationUrl
 * makes the address to open; the browser's raw request then passes through callbackTarget,
 * callbackParameters and callbackProblem, and callbackAnswer makes the page sent back.
 * parseTokenReply checks the token endpoint's answer, while parseStoredSignIn and
 * serializeStoredSignIn convert the saved form. Nothing is remembered between calls, so the caller
 * carries the verifier and the state value from step to step.
 */
#include "net/oauth_protocol.h"

#include "net/http_fetch.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <cmath>

namespace quarnel::oauth {

namespace {

// Leaves quoting and escaping to the JSON writer: the text becomes a one-element array, and
// cutting the outer brackets leaves the finished string literal.
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Top-level keys of a JSON object text, in order and with repeats, or nothing when the text is
// not an object. QJsonDocument keeps only the last of a repeated key, so repeats are found here.
std::optional<QStringList> topLevelKeys(const QByteArray &text)
{
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const qsizetype start = i;
            // Runs to the closing quote so that braces and commas inside a string are not counted;
            // a backslash skips the next character, so \" does not end the string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            if (depth == 1 && expectKey) {
                const QJsonDocument key = QJsonDocument::fromJson("[" + text.mid(start, i - start + 1) + "]");
                keys << key.array().at(0).toString();
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

}  // namespace

QString randomAlphanumeric(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    QRandomGenerator *secure = QRandomGenerator::system();
    // The alphabet has 62 characters plus the terminating zero; bounded(62) gives 0 to 61 and so
    // cannot pick the terminator.
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[secure->bounded(62)]));
    return out;
}

QString codeChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    // The 32-byte digest encodes to 44 characters ending in one "=", so 43 remain.
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl authorizationUrl(const AuthorizationRequest &request)
{
    // Offline access asks Google for a refresh token, and the consent prompt makes it issue one
    // again when the user has agreed before.
    QList<QPair<QString, QString>> fields = {
        {QStringLiteral("client_id"), request.clientId},
        {QStringLiteral("redirect_uri"), request.redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QString::fromLatin1(kScope)},
        {QStringLiteral("code_challenge"), request.challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), request.state},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
    };
    if (request.picker) {
        fields << qMakePair(QStringLiteral("trigger_onepick"), QStringLiteral("true"))
               << qMakePair(QStringLiteral("allow_multiple"), QStringLiteral("false"))
               << qMakePair(QStringLiteral("allow_folder_selection"), QStringLiteral("false"))
               << qMakePair(QStringLiteral("mimetypes"), QStringLiteral("application/vnd.google-apps.spreadsheet"));
    }
    QUrl url = request.endpoint;
    // Replaces any query the endpoint had. The fields are already form-encoded, and strict mode
    // keeps QUrl from correcting their percent signs.
    url.setQuery(QString::fromLatin1(formBody(fields)), QUrl::StrictMode);
    return url;
}

CallbackTarget callbackTarget(const QByteArray &request)
{
    const QString text = QString::fromUtf8(request);
    qsizetype end = text.indexOf(u'\n');
    if (end < 0)
        end = text.size();
    QString line = text.left(end);
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (request.isEmpty())
        return {{}, QStringLiteral("Ungültige OAuth-Antwort.")};
    // For "GET /?code=abc HTTP/1.1" the second word, "/?code=abc", is the target; method and
    // version are not examined. A blank line and a line of one word get different messages.
    const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {{}, QStringLiteral("Ungültige OAuth-Antwort.")};
    if (words.size() < 2)
        return {{}, QStringLiteral("OAuth-Callback ohne Pfad.")};
    return {words.at(1), {}};
}

std::optional<CallbackParameters> callbackParameters(int port, const QString &target, QString *error)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target), QUrl::StrictMode);
    if (!url.isValid()) {
        *error = url.errorString();
        return std::nullopt;
    }
    CallbackParameters parameters;
    // Form decoding: "+" is a space, and every value is percent-decoded.
    QString query = url.query(QUrl::FullyEncoded);
    // Must happen before decoding: a real plus sign arrives as %2B and has to survive, so
    // "a+b%2Bc" becomes "a b+c".
    query.replace(u'+', QStringLiteral("%20"));
    // A parameter that does not occur stays unset, which callbackProblem tells apart from an empty
    // value.
    for (const auto &[name, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("code"))
            parameters.code = value;
        else if (name == QLatin1String("state"))
            parameters.state = value;
        else if (name == QLatin1String("error"))
            parameters.error = value;
        else if (name == QLatin1String("picked_file_ids"))
            parameters.pickedFileIds = value;
    }
    return parameters;
}

bool prefersEnglish(const QString &language)
{
    // Only the bare code matches: " EN " is accepted, "en-US" is not.
    return language.trimmed().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
}

QByteArray callbackAnswer(bool success, bool english)
{
    const QString text =
        success
            ? (english ? QStringLiteral("Quarnel was connected to Google Drive. You may close this browser window.")
                       : QStringLiteral(
                           "Quarnel wurde mit Google Drive verbunden. Dieses Browserfenster kann geschlossen werden."))
            : (english ? QStringLiteral("Google Drive sign-in could not be completed. Please return to Quarnel.")
                       : QStringLiteral(
                           "Google-Drive-Anmeldung konnte nicht abgeschlossen werden. Bitte zu Quarnel zurückkehren."));
    const QByteArray html =
        QStringLiteral(
            "<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>Quarnel</title></head>"
            "<body style=\"font-family: sans-serif; padding: 32px;\"><h2>Quarnel</h2><p>%2</p></body></html>")
            .arg(english ? QStringLiteral("en") : QStringLiteral("de"), text)
            .toUtf8();
    // Content-Length counts bytes, so it is taken after the UTF-8 conversion, where an "ü" has
    // two. A failed sign-in is also sent with status 200, since the page is meant for the user to
    // read.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
           + QByteArray::number(html.size()) + "\r\n\r\n" + html;
}

std::optional<QString> callbackProblem(const CallbackParameters &parameters, const QString &expectedState)
{
    if (parameters.error)
        return QStringLiteral("Google-Anmeldung abgebrochen: %1").arg(*parameters.error);
    if (!parameters.state || *parameters.state != expectedState)
        return QStringLiteral("OAuth-State stimmt nicht überein.");
    if (!parameters.code)
        return QStringLiteral("Google hat keinen Autorisierungscode geliefert.");
    return std::nullopt;
}

bool exactlyOnePickedFile(const QString &pickedFileIds)
{
    int count = 0;
    // "a, ," counts one piece and passes, "a,b" counts two, and an empty text counts none.
    for (const QString &piece : pickedFileIds.split(u','))
        count += piece.trimmed().isEmpty() ? 0 : 1;
    return count == 1;
}

std::optional<TokenReply> parseTokenReply(int status, const QByteArray &body, QString *error)
{
    if (status < 200 || status > 299) {
        *error = QStringLiteral("Google OAuth Token-Fehler %1: %2").arg(status).arg(QString::fromUtf8(body));
        return std::nullopt;
    }
    auto fail = [error](const QString &why) {
        *error = QStringLiteral("Ungültige Google Token-Antwort: %1").arg(why);
        return std::nullopt;
    };
    QJsonParseError problem{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &problem);
    if (problem.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1 (Zeichen %2)").arg(problem.errorString()).arg(problem.offset));
    if (!document.isObject())
        return fail(QStringLiteral("ein JSON-Objekt wurde erwartet"));
    // The key scan relies on the checks above: the text is known to be a well-formed object, so
    // quotes and brackets are balanced.
    const QStringList keys = topLevelKeys(body).value_or(QStringList{});
    for (const QString &name :
         {QStringLiteral("access_token"), QStringLiteral("refresh_token"), QStringLiteral("expires_in")}) {
        if (keys.count(name) > 1)
            return fail(QStringLiteral("das Feld „%1“ kommt mehrfach vor").arg(name));
    }
    const QJsonObject object = document.object();
    TokenReply reply;
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    if (!access.isString())
        return fail(access.isUndefined() ? QStringLiteral("das Feld „access_token“ fehlt")
                                         : QStringLiteral("das Feld „access_token“ ist kein Text"));
    reply.accessToken = access.toString();
    const QJsonValue refresh = object.value(QStringLiteral("refresh_token"));
    // A missing or null refresh token is no error; the reply then leaves it unset for the caller
    // to notice.
    if (!refresh.isUndefined() && !refresh.isNull()) {
        if (!refresh.isString())
            return fail(QStringLiteral("das Feld „refresh_token“ ist kein Text"));
        reply.refreshToken = refresh.toString();
    }
    const QJsonValue expires = object.value(QStringLiteral("expires_in"));
    if (!expires.isUndefined() && !expires.isNull()) {
        const double seconds = expires.toDouble(-1);
        // Accepts whole numbers from 0 to 2^53 - 1, the range in which a double holds integers
        // exactly, so the cast loses nothing: 3600 passes, 3600.5 and "3600" in quotes fail.
        // Without the field the default of 3600 stays.
        if (!expires.isDouble() || seconds < 0 || seconds != std::floor(seconds) || seconds > 9007199254740991.0)
            return fail(QStringLiteral("das Feld „expires_in“ ist keine nicht negative ganze Zahl"));
        reply.expiresIn = qint64(seconds);
    }
    return reply;
}

std::optional<StoredSignIn> parseStoredSignIn(const QByteArray &file)
{
    QJsonParseError problem{};
    const QJsonDocument document = QJsonDocument::fromJson(file, &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue clientId = object.value(QStringLiteral("clientId"));
    const QJsonValue refreshToken = object.value(QStringLiteral("refreshToken"));
    // Both fields must be present as texts; other fields are ignored, and the caller learns no
    // reason for a refusal.
    if (!clientId.isString() || !refreshToken.isString())
        return std::nullopt;
    return StoredSignIn{clientId.toString(), refreshToken.toString()};
}

QByteArray serializeStoredSignIn(const StoredSignIn &signIn)
{
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls, a "%2" inside the client id would be replaced by the token.
    return QStringLiteral("{\n  \"clientId\": %1,\n  \"refreshToken\": %2\n}")
        .arg(jsonString(signIn.clientId), jsonString(signIn.refreshToken))
        .toUtf8();
}

}  // namespace quarnel::oauth
