/*
 * Runs the OAuth authorization-code flow with PKCE through the user's browser and keeps the
 * resulting refresh token on disk. login goes through browser, loopback callback and token
 * request, then writes the sign-in file; restore trades the token in that file for a new access
 * token without a browser; logout deletes the file. login and restore choose the client through
 * effectiveClient and talk to the token endpoint through requestToken. No token is held in a
 * member, so the file is the only state that one call leaves for the next.
 */
#include "commands/google_sign_in.h"

#include "net/http_fetch.h"
#include "net/loopback_callback.h"
#include "net/oauth_protocol.h"
#include "platform/browser_launch.h"
#include "platform/secret_protection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSaveFile>

namespace quarnel {

namespace {

constexpr char kSignInFile[] = "google-drive-oauth.json";

// The page receives just the access token and its lifetime; the refresh token is not part of the
// result.
QJsonObject tokenResult(const oauth::TokenReply &reply)
{
    return QJsonObject{{QStringLiteral("accessToken"), reply.accessToken},
                       {QStringLiteral("expiresIn"), double(reply.expiresIn)}};
}

}  // namespace

GoogleSignIn::GoogleSignIn(HostSettings settings, QString dataFolder, int timeoutSeconds)
    : m_settings(std::move(settings)), m_dataFolder(std::move(dataFolder)), m_timeoutSeconds(timeoutSeconds)
{
}

QString GoogleSignIn::signInFile() const
{
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kSignInFile));
}

Outcome GoogleSignIn::config() const
{
    // Blank values count as missing, and both parts are needed. The page learns whether a secret
    // exists, but the secret itself is not in the result.
    const bool configured =
        !m_settings.oauthClientId.trimmed().isEmpty() && !m_settings.oauthClientSecret.trimmed().isEmpty();
    return Outcome::success(QJsonObject{{QStringLiteral("clientId"), m_settings.oauthClientId},
                                        {QStringLiteral("configured"), configured}});
}

std::optional<GoogleSignIn::Client> GoogleSignIn::effectiveClient(const std::optional<QString> &pageClientId,
                                                                  QString *error) const
{
    // A configured build ignores a client id typed by the user.
    const QString builtIn = m_settings.oauthClientId.trimmed();
    const QString id = !builtIn.isEmpty() ? builtIn : pageClientId.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        *error = QStringLiteral("Google Desktop-Client-ID fehlt im Windows-Build.");
        return std::nullopt;
    }
    // The secret comes from the settings alone. A page can supply a client id, but without a
    // built-in secret both login and restore stop here.
    const QString secret = m_settings.oauthClientSecret.trimmed();
    if (secret.isEmpty()) {
        *error = QStringLiteral("Google Desktop-Client-Secret fehlt im Windows-Build.");
        return std::nullopt;
    }
    return Client{id, secret};
}

std::optional<oauth::TokenReply> GoogleSignIn::requestToken(const QList<QPair<QString, QString>> &form,
                                                            QString *error) const
{
    if (!m_settings.tokenEndpoint.isValid()) {
        *error = QStringLiteral("Der Google-Token-Endpunkt ist in diesem Build nicht eingerichtet.");
        return std::nullopt;
    }
    HttpRequest request;
    request.url = m_settings.tokenEndpoint;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = formBody(form);
    request.timeoutMs = 60000;
    // The form carries the client secret and the code: it is never sent on to another address.
    request.allowRedirect = [](const QUrl &) { return false; };
    request.extraCaFile = m_settings.extraCaFile;
    const HttpResponse response = fetchHttp(request);
    QStringList secrets;
    // Every field counts as secret unless it is named here, so code, code_verifier, client_secret
    // and refresh_token are all covered. A field added to a form later is hidden from error texts
    // by default.
    for (const auto &[name, value] : form) {
        if (name != QLatin1String("grant_type") && name != QLatin1String("redirect_uri")
            && name != QLatin1String("client_id"))
            secrets << value;
    }
    if (!response.ok()) {
        *error = redactSecrets(response.transportError, secrets);
        return std::nullopt;
    }
    auto reply = oauth::parseTokenReply(response.status, response.body, error);
    // The message comes from parsing the server's answer and could repeat a value that was sent,
    // so it is cleaned like the transport error above.
    if (!reply)
        *error = redactSecrets(*error, secrets);
    return reply;
}

std::optional<QString> GoogleSignIn::storedRefreshToken(const QString &clientId, QString *error) const
{
    QFile file(signInFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Keine gespeicherte Google-Anmeldung vorhanden.");
        return std::nullopt;
    }
    const auto stored = oauth::parseStoredSignIn(file.readAll());
    if (!stored) {
        *error = QStringLiteral("Gespeicherte Google-Anmeldung ist veraltet. Bitte Google Drive neu verbinden.");
        return std::nullopt;
    }
    // A refresh token works only with the client it was issued to. Comparing the ids here gives a
    // clear message without asking the server.
    if (stored->clientId != clientId) {
        *error = QStringLiteral("Gespeicherte Google-Anmeldung gehört zu einer anderen Desktop-Client-ID.");
        return std::nullopt;
    }
    // A value that is not protected for this user is taken as a plain token.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored->refreshToken.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Decoding is strict because the default mode skips illegal characters and would turn a plain
    // token into meaningless bytes. A plain token that happens to be valid Base64 gets this far
    // and is left for unprotectForUser to reject.
    if (decoded) {
        if (const auto plain = platform::unprotectForUser(*decoded))
            return QString::fromUtf8(*plain);
    }
    return stored->refreshToken;
}

Outcome GoogleSignIn::login(const std::optional<QString> &pageClientId, const QString &language, bool picker) const
{
    QString error;
    const auto client = effectiveClient(pageClientId, &error);
    if (!client)
        return Outcome::failure(error);
    if (!m_settings.authEndpoint.isValid())
        return Outcome::failure(QStringLiteral("Der Google-Anmeldeendpunkt ist in diesem Build nicht eingerichtet."));

    // The listener has to be open before the address is built, because its port becomes part of
    // redirectUri. It also has to live until the browser has been answered.
    LoopbackCallback callback;
    if (!callback.listen(&error))
        return Outcome::failure(QStringLiteral("OAuth-Callback konnte nicht geöffnet werden: %1").arg(error));
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(callback.port());
    // Only the challenge derived from the verifier goes through the browser. The verifier itself
    // is first sent with the token request, so a code caught on the way is useless without it. The
    // state is compared in the callback to tie the answer to this very login.
    const QString verifier = oauth::randomAlphanumeric(96);
    const QString state = oauth::randomAlphanumeric(40);
    const QUrl authorization = oauth::authorizationUrl(
        {m_settings.authEndpoint, client->id, redirectUri, oauth::codeChallenge(verifier), state, picker});

    if (!platform::openInBrowser(authorization, &error))
        return Outcome::failure(QStringLiteral("Standardbrowser konnte nicht geöffnet werden: %1").arg(error));
    // The time starts once the browser has been opened and limits just the wait for the redirect;
    // the token request later has its own 60 seconds. With the default the user has 180 seconds to
    // finish the consent page.
    const QDeadlineTimer deadline{std::chrono::seconds(m_timeoutSeconds)};
    const LoopbackCallback::Request request = callback.waitForRequest(
        deadline, QStringLiteral("Google-Anmeldung wurde nach %1 Sekunden abgebrochen.").arg(m_timeoutSeconds));
    if (!request.error.isEmpty())
        return Outcome::failure(request.error);

    const oauth::CallbackTarget target = oauth::callbackTarget(request.bytes);
    if (!target.error.isEmpty())
        return Outcome::failure(target.error);
    // The port is passed along with the request target. If no parameters can be taken from it, the
    // browser still gets the failure page before login returns.
    const auto parameters = oauth::callbackParameters(callback.port(), target.target, &error);
    if (!parameters) {
        callback.answer(oauth::callbackAnswer(false, oauth::prefersEnglish(language)));
        return Outcome::failure(error);
    }
    const auto problem = oauth::callbackProblem(*parameters, state);
    // The browser is answered before the code is exchanged, so its page does not hang during the
    // token request. Its success page therefore covers the callback only; a later failure is
    // reported in the returned Outcome.
    callback.answer(oauth::callbackAnswer(!problem, oauth::prefersEnglish(language)));
    if (problem)
        return Outcome::failure(*problem);
    // Checked before the code is redeemed, so a wrong selection leaves an earlier stored sign-in
    // untouched.
    if (picker && !oauth::exactlyOnePickedFile(parameters->pickedFileIds.value_or(QString())))
        return Outcome::failure(QStringLiteral("Bitte genau eine Freigabe im Google Picker auswählen."));

    // redirect_uri must be the same string as in the authorization address, or the server refuses
    // the code. The code is dereferenced here, so callbackProblem has to report a callback that
    // carries none.
    const auto reply = requestToken({{QStringLiteral("client_id"), client->id},
                                     {QStringLiteral("client_secret"), client->secret},
                                     {QStringLiteral("code"), *parameters->code},
                                     {QStringLiteral("code_verifier"), verifier},
                                     {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                     {QStringLiteral("redirect_uri"), redirectUri}},
                                    &error);
    if (!reply)
        return Outcome::failure(error);

    QJsonObject result = tokenResult(*reply);
    // A reply with a refresh token replaces the stored sign-in, provided it can be sealed. A reply
    // without one, which Google may send when consent was given before, is accepted only if a
    // usable token for this client id is already stored; otherwise restore would have nothing to
    // work with later.
    if (reply->refreshToken) {
        QString why;
        const auto sealed = platform::protectForUser(reply->refreshToken->toUtf8(), &why);
        if (!sealed) {
            // Never written in the clear: this sign-in lasts for this run only.
            qWarning().noquote() << "[GoogleSignIn] refresh token not stored:" << why;
            // This key is added in this case alone; a result without it means that a refresh token
            // is on disk.
            result.insert(QStringLiteral("stored"), false);
        } else {
            QSaveFile file(signInFile());
            // The client id is saved next to the sealed token because storedRefreshToken compares
            // it, and the Base64 form is what that method decodes again.
            const QByteArray content =
                oauth::serializeStoredSignIn({client->id, QString::fromLatin1(sealed->toBase64())});
            // The folder must exist before open, since QSaveFile creates its temporary file there.
            // A short write stops the chain before commit, so an earlier sign-in file stays
            // intact. The login then fails although Google granted the tokens.
            if (!QDir().mkpath(m_dataFolder) || !file.open(QIODevice::WriteOnly)
                || file.write(content) != content.size() || !file.commit())
                return Outcome::failure(file.errorString());
        }
    } else if (!storedRefreshToken(client->id, &error)) {
        return Outcome::failure(error);
    }
    if (picker)
        result.insert(QStringLiteral("pickedFileIds"), parameters->pickedFileIds.value_or(QString()));
    return Outcome::success(result);
}

Outcome GoogleSignIn::restore(const std::optional<QString> &pageClientId) const
{
    QString error;
    const auto client = effectiveClient(pageClientId, &error);
    if (!client)
        return Outcome::failure(error);
    // Without a stored token for this client id, restore ends here and sends nothing over the
    // network.
    const auto refreshToken = storedRefreshToken(client->id, &error);
    if (!refreshToken)
        return Outcome::failure(error);
    // A new refresh token in the reply is not stored; the stored sign-in stays as it was.
    const auto reply = requestToken({{QStringLiteral("client_id"), client->id},
                                     {QStringLiteral("client_secret"), client->secret},
                                     {QStringLiteral("refresh_token"), *refreshToken},
                                     {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                                    &error);
    if (!reply)
        return Outcome::failure(error);
    return Outcome::success(tokenResult(*reply));
}

// Deletes the local file only. Nothing is revoked at Google, so an access token already handed out
// works until it expires. A file that is not there counts as logged out.
Outcome GoogleSignIn::logout() const
{
    if (!QDir().mkpath(m_dataFolder))
        return Outcome::failure(QStringLiteral("Der Datenordner kann nicht angelegt werden."));
    QFile file(signInFile());
    if (file.exists() && !file.remove())
        return Outcome::failure(file.errorString());
    return Outcome::success();
}

}  // namespace quarnel
