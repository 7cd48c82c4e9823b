#pragma once

#include "bridge/command_registry.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace quarnel {

// Runs a named call: looks the command up, checks its arguments and runs it on the main
// thread or the worker pool. The reply is always delivered on the thread that owns the
// dispatcher; worker results arrive in the order they finish.
class Dispatcher : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const Outcome &)>;

    explicit Dispatcher(const CommandRegistry &registry, QObject *parent = nullptr);
    ~Dispatcher() override;

    void dispatch(const QString &name, const QJsonValue &rawArguments, Reply reply);

    // Waits for running worker commands; used at shutdown and by tests.
    void waitForWorkers();

private:
    static Outcome runGuarded(const Command &command, const Arguments &arguments);

    const CommandRegistry &m_registry;
    QThreadPool m_workers;
};

}  // namespace quarnel
