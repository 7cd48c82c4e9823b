/*
 * Exercises LoopbackCallback over real local sockets: listen opens a port, waitForRequest blocks
 * until a request or the deadline arrives, and answer replies to the request received. Because the
 * wait blocks the test's thread, the browser side runs on a thread of its own.
 */
#include "net/loopback_callback.h"

#include <QTcpSocket>

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quarnel;

namespace {

// A browser stand-in on its own thread: connects, sends the given chunks (an empty one closes
// the connection at once) and returns what the listener answered.
std::thread browse(int port, std::vector<QByteArray> connections, QByteArray *answer)
{
    // The capture copies the connection list but only the pointer to answer, so the caller's byte
    // array has to outlive the thread.
    return std::thread([=]() {
        for (const QByteArray &bytes : connections) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (!socket.waitForConnected(5000))
                return;
            if (bytes.isEmpty()) {
                socket.disconnectFromHost();
                continue;
            }
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            QByteArray received;
            // Collects data until the listener closes the connection or nothing arrives for five
            // seconds.
            while (socket.waitForReadyRead(5000))
                received += socket.readAll();
            *answer = received;
        }
    });
}

}  // namespace

TEST(LoopbackCallback, SpeculativeConnectionsDoNotEndTheWait)
{
    LoopbackCallback callback;
    QString error;
    ASSERT_TRUE(callback.listen(&error)) << error.toStdString();
    QByteArray answer;
    // Two connections that close without sending a byte come before the real request; the wait has
    // to pass over both.
    std::thread browser =
        browse(callback.port(), {QByteArray(), QByteArray(), "GET /?code=1 HTTP/1.1\r\n\r\n"}, &answer);
    const auto request = callback.waitForRequest(QDeadlineTimer(20000), QStringLiteral("abgelaufen"));
    EXPECT_EQ(request.error, QString());
    EXPECT_EQ(request.bytes, QByteArray("GET /?code=1 HTTP/1.1\r\n\r\n"));
    callback.answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfertig");
    // The thread writes answer, so it must have ended before answer is read.
    browser.join();
    EXPECT_EQ(answer, QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfertig"));
}

TEST(LoopbackCallback, GivesUpAtTheDeadline)
{
    LoopbackCallback callback;
    QString error;
    ASSERT_TRUE(callback.listen(&error));
    EXPECT_GT(callback.port(), 0);
    // The text for an expired wait comes from the caller and is returned unchanged; its 180
    // seconds have no bearing on the 200 ms used here.
    const auto request = callback.waitForRequest(
        QDeadlineTimer(200), QStringLiteral("Google-Anmeldung wurde nach 180 Sekunden abgebrochen."));
    EXPECT_EQ(request.error, QStringLiteral("Google-Anmeldung wurde nach 180 Sekunden abgebrochen."));
    EXPECT_TRUE(request.bytes.isEmpty());
}
