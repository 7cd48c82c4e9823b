#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace quarnel {

// The short-lived listener on 127.0.0.1 that receives the browser's redirect after Google's
// consent page. Lives on the worker thread that runs one sign-in.
class LoopbackCallback
{
public:
    LoopbackCallback();
    ~LoopbackCallback();

    // Opens the listener on a port the system picks. On failure returns false with the text.
    bool listen(QString *error);
    int port() const;

    struct Request
    {
        QByteArray bytes;  // the first read of the connection that sent something, at most 8,192 bytes
        QString error;     // the listener failed or the deadline passed
    };
    // Waits for the first connection that sends bytes. Connections that close having sent
    // nothing (a browser's speculative connections) are dropped and the wait goes on.
    Request waitForRequest(QDeadlineTimer deadline, const QString &timeoutMessage);

    // Answers the connection that sent the request and closes it and the listener.
    void answer(const QByteArray &response);

private:
    std::unique_ptr<QTcpServer> m_server;
    QTcpSocket *m_client = nullptr;
};

}  // namespace quarnel
