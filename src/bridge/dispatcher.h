#pragma once

#include "bridge/command_registry.h"

#include <QObject>

#include <functional>
#include <memory>

class QThreadPool;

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
    // Does not wait for worker commands: a sign-in may wait minutes for the browser, and closing
    // the window must end the program at once. Their results are dropped.
    ~Dispatcher() override;

    void dispatch(const QString &name, const QJsonValue &rawArguments, Reply reply);

private:
    struct ReplyGate;
    static Outcome runGuarded(const Command &command, const Arguments &arguments);

    const CommandRegistry &m_registry;
    std::shared_ptr<ReplyGate> m_gate;
    QThreadPool *m_workers;
};

}  // namespace quarnel
