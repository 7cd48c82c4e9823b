#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace quarnel {

// One HTTP request made synchronously on a worker thread, with a fresh client each time: no
// cookies, no cache, no user-agent of its own.
struct HttpRequest
{
    enum class Redirects { Follow, None };

    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 30000;
    Redirects redirects = Redirects::Follow;
    // Checked for every redirect hop when set; without it a hop is followed unless it goes from
    // https to http. A refused hop ends the request as a transport failure.
    std::function<bool(const QUrl &)> allowRedirect;
    qint64 bodyLimit = -1;  // read at most this many bytes plus one
    // PEM certificates trusted besides the system's, for the test stand-ins: used only while
    // every hop of the request goes to a loopback host.
    QString extraCaFile;
};

struct HttpResponse
{
    QString transportError;  // empty when an answer arrived
    int status = 0;
    QByteArray body;
    bool bodyTooLarge = false;
    QString statusError;  // the client's text for a status of 400 or above
    QString bodyError;    // the headers arrived, but the body could not be read to its end

    bool ok() const { return transportError.isEmpty(); }
};

HttpResponse fetchHttp(const HttpRequest &request);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, space becomes "+".
QByteArray formEncode(const QString &text);
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

// Removes every occurrence of the given secrets from a text that came from outside, before it
// becomes an error message.
QString redactSecrets(QString text, const QStringList &secrets);

}  // namespace quarnel
