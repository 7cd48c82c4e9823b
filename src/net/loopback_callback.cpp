/*
 * Serves a single browser request on the loopback address. The calls belong in the order listen,
 * port, waitForRequest, answer. The wait spins a local event loop until bytes arrive, accepting
 * fails or the deadline passes; it leaves the sending socket in m_client, and answer replies
 * there.
 */
#include "net/loopback_callback.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quarnel {

namespace {
constexpr qint64 kReadLimit = 8192;
}

LoopbackCallback::LoopbackCallback() : m_server(std::make_unique<QTcpServer>()) {}

LoopbackCallback::~LoopbackCallback() = default;

bool LoopbackCallback::listen(QString *error)
{
    if (m_server->listen(QHostAddress::LocalHost, 0))
        return true;
    *error = m_server->errorString();
    return false;
}

int LoopbackCallback::port() const
{
    return m_server->serverPort();
}

LoopbackCallback::Request LoopbackCallback::waitForRequest(QDeadlineTimer deadline, const QString &timeoutMessage)
{
    Request request;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The local loop is the context object of these connections, so they end with this call and
    // the captured references to its locals cannot dangle.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
        request.error = timeoutMessage;
        loop.quit();
    });
    QObject::connect(m_server.get(), &QTcpServer::acceptError, &loop, [&]() {
        request.error = m_server->errorString();
        loop.quit();
    });
    QObject::connect(m_server.get(), &QTcpServer::newConnection, &loop, [&]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(m_server.get());
            QObject::connect(socket, &QTcpSocket::readyRead, &loop, [&, socket]() {
                if (m_client)
                    return;
                m_client = socket;
                request.bytes = socket->read(kReadLimit);
                loop.quit();
            });
            // The chosen socket must survive its disconnect because answer still uses it; the
            // others free themselves.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket]() {
                if (socket != m_client)
                    socket->deleteLater();
            });
        }
    });
    timer.start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
    loop.exec();
    return request;
}

void LoopbackCallback::answer(const QByteArray &response)
{
    if (m_client) {
        m_client->write(response);
        m_client->flush();
        // No event loop runs here any more, so writing and closing are driven by blocking waits,
        // each capped at two seconds.
        m_client->waitForBytesWritten(2000);
        m_client->disconnectFromHost();
        if (m_client->state() != QAbstractSocket::UnconnectedState)
            m_client->waitForDisconnected(2000);
    }
    m_server->close();
}

}  // namespace quarnel
