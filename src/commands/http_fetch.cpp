/*
 * Sends one HTTP request and blocks the caller until it has finished, timed out or been aborted,
 * by running a local event loop around Qt's asynchronous network classes. The thread goes on
 * handling other events during that wait. The result keeps transport failures, HTTP error statuses
 * and over-long bodies apart. Each call has its own network manager, so cookies and connections
 * are not shared between requests. Small helpers build form bodies and strip secrets from texts
 * meant for display.
 */
#include "commands/http_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace quarnel {

// Works on the UTF-8 bytes, so one character can become several escapes: "ä b" gives "%C3%A4+b".
// The padding matters for bytes below 16, where a line feed must become "%0A" and not "%A".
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
        // An empty body reliably means the first field, because each field adds at least its "=".
        if (!body.isEmpty())
            body.append('&');
        body.append(formEncode(name)).append('=').append(formEncode(value));
    }
    return body;
}

QString redactSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // Very short values are left alone: they would also hit ordinary words, and an empty one
        // would match between all characters.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("[entfernt]"));
    }
    return text;
}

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
    // Redirects::None takes precedence over a callback; the 3xx answer is then returned as it
    // came.
    message.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         request.redirects == HttpRequest::Redirects::None ? QNetworkRequest::ManualRedirectPolicy
                         : request.allowRedirect ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!request.extraCaFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The extra certificates join the default ones, so public servers stay reachable with the
        // same configuration.
        tls.addCaCertificates(QSslCertificate::fromPath(request.extraCaFile, QSsl::Pem));
        message.setSslConfiguration(tls);
    }

    QNetworkReply *reply = client.sendCustomRequest(message, request.method, request.body);
    QEventLoop loop;
    QString ownError;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&]() {
        // The text is set before abort, because abort finishes the reply at once. It later takes
        // precedence over Qt's general message about a cancelled operation. 12000 ms is reported
        // as 12 seconds.
        ownError = QStringLiteral("Zeitüberschreitung nach %1 Sekunden").arg(request.timeoutMs / 1000);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        if (request.allowRedirect && request.allowRedirect(target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            ownError = QStringLiteral("Weiterleitung an %1 ist nicht erlaubt").arg(target.toDisplayString());
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        if (request.bodyLimit < 0) {
            response.body += reply->readAll();
            return;
        }
        // Asks for one byte more than allowed, to tell a body that just fits from one that is too
        // long. With a limit of 10 and 8 bytes received, up to 3 are read; 11 bytes exceed the
        // limit and stop the transfer. A negative limit means no limit.
        response.body += reply->read(request.bodyLimit + 1 - response.body.size());
        if (response.body.size() > request.bodyLimit) {
            response.bodyTooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(request.timeoutMs);
    // A reply that finished before this point has already sent its signal, and a quit before exec
    // has no effect, so the loop would never end.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (!response.bodyTooLarge) {
        // Picks up bytes that arrived after the last readyRead, under the same limit.
        response.body += request.bodyLimit < 0 ? reply->readAll() : reply->read(request.bodyLimit + 1 - response.body.size());
        response.bodyTooLarge = request.bodyLimit >= 0 && response.body.size() > request.bodyLimit;
    }
    // Without an HTTP answer the attribute is empty and becomes 0; the cases below use that to
    // recognise a missing answer.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // The order matters. Stopping an over-long body or a late request leaves a Qt error too, so
    // the causes known here are tested first. Qt also reports a 404 as a network error; since its
    // status is not 0, it ends up in statusError.
    if (response.bodyTooLarge) {
        // the answer arrived; it is only too long
    } else if (!ownError.isEmpty()) {
        response.transportError = ownError;
    } else if (error != QNetworkReply::NoError && response.status == 0) {
        response.transportError = reply->errorString();
    } else if (response.status >= 400) {
        response.statusError = reply->errorString();
    }
    if (response.status == 0 && response.transportError.isEmpty() && !response.bodyTooLarge)
        response.transportError = reply->errorString();
    reply->deleteLater();
    return response;
}

}  // namespace quarnel
