/*
 * Carries out web access on behalf of the page: geoportal queries, two JSON files from the vendor
 * server and links opened in the browser. Each call checks its address before anything leaves the
 * host, and the fetching ones then turn the response of fetchHttp into an Outcome. They differ in
 * strictness: a geoportal answer is passed on with whatever status and content it has, the app
 * configuration must be a 2xx answer with valid JSON, and the update manifest is limited in size
 * and follows no redirect.
 */
#include "commands/web_requests.h"

#include "net/http_fetch.h"
#include "platform/browser_launch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quarnel {

namespace {

// Any JSON value, including a bare string or number, or nothing with the reader's message.
std::optional<QJsonValue> parseJsonValue(const QByteArray &text, QString *error)
{
    QJsonParseError problem{};
    // The text is wrapped in an array because the reader expects an array or object at the top.
    // The array must then hold exactly one value: "5" gives 5, while "1,2" gives two and an empty
    // text none, and both are refused.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "\n]", &problem);
    if (problem.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        if (error)
            *error = problem.error != QJsonParseError::NoError
                         ? QStringLiteral("%1 (Zeichen %2)").arg(problem.errorString()).arg(qMax(0, problem.offset - 1))
                         : QStringLiteral("kein einzelner JSON-Wert");
        return std::nullopt;
    }
    return document.array().at(0);
}

QUrl parseTrimmed(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::TolerantMode);
    // A text without a scheme, such as a bare host name, can still be a valid relative URL. It is
    // turned into an empty one, so callers need to test only isValid.
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

}  // namespace

bool WebRequests::isGeoportalUrl(const QUrl &url) const
{
    // The host must match exactly, so a subdomain does not pass. Only the URL's side is lowered,
    // so the setting has to be in lower case. An empty setting refuses all addresses.
    return url.scheme() == QLatin1String("https") && !m_settings.geoportalHost.isEmpty()
           && url.host().toLower() == m_settings.geoportalHost;
}

Outcome WebRequests::hessenGet(const QString &text) const
{
    const QUrl url = parseTrimmed(text);
    if (!url.isValid())
        return Outcome::failure(QStringLiteral("Ungültige Hessen-Geoportal-URL."));
    if (!isGeoportalUrl(url))
        return Outcome::failure(QStringLiteral("Nur HTTPS-Abfragen an das Geoportal Hessen sind erlaubt."));
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/vnd.geo+json, application/geo+json, application/json"}};
    request.timeoutMs = 30000;
    // Every hop of a redirect must stay on the geoportal too.
    request.allowRedirect = [this](const QUrl &target) { return isGeoportalUrl(target); };
    request.extraCaFile = m_settings.extraCaFile;
    const HttpResponse response = fetchHttp(request);
    if (!response.ok())
        return Outcome::failure(
            QStringLiteral("Geoportal Hessen konnte nicht abgefragt werden: %1").arg(response.transportError));
    if (!response.bodyError.isEmpty())
        return Outcome::failure(
            QStringLiteral("Geoportal-Antwort konnte nicht gelesen werden: %1").arg(response.bodyError));
    const QString body = QString::fromUtf8(response.body);
    // Text that is not JSON is no failure here, which is why no error is asked for: the page then
    // gets the body as a string. The status goes along, so the page has to judge an answer such as
    // 404 itself.
    const auto parsed = parseJsonValue(response.body, nullptr);
    return Outcome::success(QJsonObject{{QStringLiteral("status"), response.status},
                                        {QStringLiteral("data"), parsed ? *parsed : QJsonValue(body)}});
}

QUrl WebRequests::vendorUrl(const QString &path) const
{
    if (!m_settings.vendorBase.isValid() || m_settings.vendorBase.host().isEmpty())
        return {};
    QUrl url = m_settings.vendorBase;
    // Replaces the path of the configured base instead of adding to it, so a folder in the base
    // address has no effect. Without a configured host the result is empty and the callers stop
    // before any request.
    url.setPath(path);
    return url;
}

Outcome WebRequests::loadAppConfig() const
{
    const QUrl url = vendorUrl(QStringLiteral("/app-config.json"));
    if (!url.isValid())
        return Outcome::failure(
            QStringLiteral("App-Konfiguration konnte nicht geladen werden: kein Hersteller-Server eingerichtet"));
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    request.timeoutMs = 12000;
    request.extraCaFile = m_settings.extraCaFile;
    const HttpResponse response = fetchHttp(request);
    if (!response.ok())
        return Outcome::failure(
            QStringLiteral("App-Konfiguration konnte nicht geladen werden: %1").arg(response.transportError));
    if (!response.bodyError.isEmpty())
        return Outcome::failure(
            QStringLiteral("App-Konfiguration konnte nicht gelesen werden: %1").arg(response.bodyError));
    const QString body = QString::fromUtf8(response.body);
    // Tested before the JSON check, so an HTML error page is reported with its HTTP status and not
    // as broken JSON. The body becomes part of the message, hence the removal of the client
    // secret.
    if (response.status < 200 || response.status > 299)
        return Outcome::failure(
            redactSecrets(QStringLiteral("App-Konfiguration HTTP %1: %2").arg(response.status).arg(body),
                          {m_settings.oauthClientSecret}));
    QString error;
    // Parsed for validation only. The page receives the original text and has to parse it itself,
    // unlike updateManifest, which returns the parsed value.
    if (!parseJsonValue(response.body, &error))
        return Outcome::failure(QStringLiteral("App-Konfiguration ist kein gültiges JSON: %1").arg(error));
    return Outcome::success(body);
}

Outcome WebRequests::updateManifest() const
{
    const QUrl url = vendorUrl(QStringLiteral("/windows-update.json"));
    if (!url.isValid())
        return Outcome::failure(QStringLiteral("Kein Hersteller-Server eingerichtet"));
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.timeoutMs = 10000;
    request.redirects = HttpRequest::Redirects::None;
    // fetchHttp aborts the transfer once the body passes this limit, so a huge answer is never
    // loaded in full.
    request.bodyLimit = kManifestLimit;
    request.extraCaFile = m_settings.extraCaFile;
    const HttpResponse response = fetchHttp(request);
    if (!response.ok())
        return Outcome::failure(response.transportError);
    if (response.status >= 400)
        return Outcome::failure(response.statusError);
    if (!response.bodyError.isEmpty())
        return Outcome::failure(response.bodyError);
    // Must come before parsing: an over-long body has been cut off and would be reported as a
    // misleading JSON error.
    if (response.bodyTooLarge)
        return Outcome::failure(QStringLiteral("Update manifest too large"));
    QString error;
    const auto parsed = parseJsonValue(response.body, &error);
    if (!parsed)
        return Outcome::failure(error);
    return Outcome::success(*parsed);
}

namespace {
// Leaves 767 of the 32,767 characters for the program's path and arguments. The limit is compared
// with the percent-encoded address, where a single "ä" counts as six characters.
constexpr int kLongestBrowserAddress = 32000;
}  // namespace

Outcome WebRequests::openExternalUrl(const QString &text)
{
    const QUrl url = parseTrimmed(text);
    if (!url.isValid())
        return Outcome::failure(QStringLiteral("Ungültiger externer Link."));
    // QUrl stores the scheme in lower case, so "HTTPS" passes too. Other schemes, such as file,
    // are stopped here before the system could start a program for them.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return Outcome::failure(QStringLiteral("Nur HTTP/HTTPS-Links dürfen extern geöffnet werden."));
    // A command line holds at most 32,767 characters on Windows; no browser takes a longer address.
    if (url.toString(QUrl::FullyEncoded).size() > kLongestBrowserAddress)
        return Outcome::failure(QStringLiteral("Der Link ist zu lang, um ihn im Browser zu öffnen."));
    QString error;
    if (!platform::openInBrowser(url, &error))
        return Outcome::failure(QStringLiteral("Standardbrowser konnte nicht geöffnet werden: %1").arg(error));
    return Outcome::success();
}

}  // namespace quarnel
