/*
 * Sends one HTTP request and waits for its answer in a local event loop; helpers build form bodies
 * and mask secrets in text. Handlers on the reply and on a timer collect the body, decide about
 * redirects and enforce the size limit and the deadline, and each can abort the reply, which also
 * ends the loop. They leave their verdict in local variables. The code after the loop turns these,
 * the status and Qt's error into the fields of the response.
 */
#include "net/http_fetch.h"

#include "core/host_settings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace quarnel {

// Works on the UTF-8 bytes, not on characters, so "ä b" becomes "%C3%A4+b". Bytes below 16 are
// padded to two digits, so a line feed gives "%0A".
QByteArray formEncode(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '*'
            || byte == '-' || byte == '.' || byte == '_')
            out.append(c);
        else if (byte == ' ')
            out.append('+');
        else
            out.append('%').append(QByteArray::number(byte, 16).toUpper().rightJustified(2, '0'));
    }
    return out;
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // An empty body marks the first field reliably, because even a field with an empty name
        // and value adds "=".
        if (!body.isEmpty())
            body.append('&');
        body.append(formEncode(name)).append('=').append(formEncode(value));
    }
    return body;
}

QString redactSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // Shorter entries are left alone, since they would also match ordinary text and garble the
        // message.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("[entfernt]"));
    }
    return text;
}

namespace {

// Errors Qt derives from a 4xx or 5xx status; every other error after the headers means the body
// did not arrive whole.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // Relies on the numeric order of Qt's enum, where each of the two groups is one contiguous
    // range.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

}  // namespace

HttpResponse fetchHttp(const HttpRequest &request)
{
    HttpResponse response;
    QNetworkAccessManager client;
    client.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest message(request.url);
    for (const auto &[name, value] : request.headers)
        message.setRawHeader(name, value);
    message.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    message.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    message.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    message.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Every hop is checked below; none is followed on Qt's own judgement.
    message.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.redirects == HttpRequest::Redirects::None
                                                                       ? QNetworkRequest::ManualRedirectPolicy
                                                                       : QNetworkRequest::UserVerifiedRedirectPolicy);
    // The extra certificates vouch for the loopback stand-ins of the tests and for nothing else:
    // a real service is never trusted on the environment's word, not even after a redirect.
    const bool trustsExtraCa = !request.extraCaFile.isEmpty() && isLoopbackHost(request.url.host());
    if (trustsExtraCa) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(request.extraCaFile, QSsl::Pem));
        message.setSslConfiguration(tls);
    }

    QNetworkReply *reply = client.sendCustomRequest(message, request.method, request.body);
    QEventLoop loop;
    QString refusedRedirect;
    bool timedOut = false;
    QUrl current = request.url;
    // Started once for the whole exchange, so redirects and a slow body share the same time
    // budget.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&]() {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        // Compared with the current hop, not the first URL. This check applies only if the request
        // brings no rule of its own; otherwise allowRedirect decides. With the extra certificates
        // in use, the target must also be a loopback host.
        const bool downgrade = current.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
        const bool allowed = request.allowRedirect ? request.allowRedirect(target) : !downgrade;
        if (allowed && (!trustsExtraCa || isLoopbackHost(target.host()))) {
            current = target;
            // Under the user-verified policy Qt waits for this signal before it follows the
            // redirect.
            Q_EMIT reply->redirectAllowed();
        } else {
            refusedRedirect = QStringLiteral("Weiterleitung an %1 ist nicht erlaubt").arg(target.toDisplayString());
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        if (request.bodyLimit < 0) {
            response.body += reply->readAll();
            return;
        }
        // Reads at most one byte past the limit, which is enough to tell a full body from one that
        // is too long. With a limit of 10 and 8 bytes held, up to 3 more are read, and an eleventh
        // byte aborts the transfer.
        response.body += reply->read(request.bodyLimit + 1 - response.body.size());
        if (response.body.size() > request.bodyLimit) {
            response.bodyTooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(request.timeoutMs);
    // A reply that has already finished would not emit the signal again, and the loop would then
    // wait for ever.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    // Picks up what was still buffered when the reply finished, under the same limit as in the
    // handler.
    if (!response.bodyTooLarge) {
        response.body +=
            request.bodyLimit < 0 ? reply->readAll() : reply->read(request.bodyLimit + 1 - response.body.size());
        response.bodyTooLarge = request.bodyLimit >= 0 && response.body.size() > request.bodyLimit;
    }
    // Without a status line the attribute is empty and converts to 0, which serves below as the
    // sign that no headers arrived.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const bool headersArrived = response.status != 0;
    const QString timeout = QStringLiteral("Zeitüberschreitung nach %1 Sekunden").arg(request.timeoutMs / 1000);
    // The order matters: abort() leaves Qt with a mere "cancelled" error, so the causes recorded
    // here are consulted before reply->error(). A deadline counts as a transport error before the
    // headers and as a body error after them.
    if (response.bodyTooLarge) {
        // the answer arrived; it is only too long
    } else if (!refusedRedirect.isEmpty()) {
        response.transportError = refusedRedirect;
    } else if (!headersArrived) {
        response.transportError = timedOut ? timeout : reply->errorString();
    } else if (timedOut) {
        response.bodyError = timeout;
    } else if (error != QNetworkReply::NoError && !isStatusError(error)) {
        // A connection lost halfway, a broken chunk or TLS record: what arrived is not the answer.
        response.bodyError = reply->errorString();
    }
    // Set independently of the branches above: a 404 that arrives whole has a status error but
    // neither a transport nor a body error.
    if (response.status >= 400)
        response.statusError = reply->errorString();
    reply->deleteLater();
    return response;
}

}  // namespace quarnel
