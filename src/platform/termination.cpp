/*
 * Ends the Qt event loop when the system asks the process to stop. The request must be set up
 * after the application object exists, because both branches quit through it. Outside Windows the
 * handler writes a byte to one end of a socket pair and a notifier on the other end quits from
 * normal loop code.
 */
#include "platform/termination.h"

#include <QCoreApplication>
#include <QMetaObject>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quarnel::platform {

#ifdef Q_OS_WIN

namespace {
BOOL WINAPI onConsoleControl(DWORD)
{
    // Windows runs this handler on a thread of its own, so the quit is queued to the application's
    // thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}
}  // namespace

void quitOnTerminationRequest()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

#else

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read by the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void quitOnTerminationRequest()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier]() {
        char byte;
        [[maybe_unused]] const auto count = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    // The handlers go in last, when the pair they write to is already open and watched.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

#endif

}  // namespace quarnel::platform
