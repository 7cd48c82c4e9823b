#include "bridge/dispatcher.h"

#include <QThreadPool>

#include <exception>
#include <mutex>

namespace quarnel {

// Shared by the dispatcher and its worker tasks: a task posts its result only while the
// dispatcher still exists.
struct Dispatcher::ReplyGate
{
    std::mutex mutex;
    Dispatcher *target = nullptr;
};

Dispatcher::Dispatcher(const CommandRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_gate(std::make_shared<ReplyGate>()), m_workers(new QThreadPool)
{
    m_gate->target = this;
    // Network waits (up to 30 s, 180 s for a sign-in) and picture work may overlap.
    m_workers->setMaxThreadCount(8);
    m_workers->setObjectName(QStringLiteral("quarnel-workers"));
}

Dispatcher::~Dispatcher()
{
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->target = nullptr;
    }
    m_workers->clear();
    // A pool with tasks still running is left to the end of the process; deleting it would wait.
    if (m_workers->activeThreadCount() == 0)
        delete m_workers;
}

Outcome Dispatcher::runGuarded(const Command &command, const Arguments &arguments)
{
    // Nothing may escape a command: a failure becomes the one call's message.
    try {
        return command.run(arguments);
    } catch (const std::bad_alloc &) {
        return Outcome::failure(
            QStringLiteral("Nicht genügend Arbeitsspeicher für den Befehl „%1“.").arg(command.name));
    } catch (const std::exception &error) {
        return Outcome::failure(QStringLiteral("Interner Fehler im Befehl „%1“: %2")
                                    .arg(command.name, QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return Outcome::failure(QStringLiteral("Interner Fehler im Befehl „%1“.").arg(command.name));
    }
}

void Dispatcher::dispatch(const QString &name, const QJsonValue &rawArguments, Reply reply)
{
    const Command *command = m_registry.find(name);
    if (!command) {
        reply(Outcome::failure(QStringLiteral("Unbekannter Befehl „%1“.").arg(name)));
        return;
    }
    QJsonObject checked;
    if (const auto problem = checkArguments(name, command->arguments, rawArguments, &checked)) {
        reply(Outcome::failure(*problem));
        return;
    }
    const Arguments arguments(std::move(checked));
    if (command->runsOn == RunsOn::Main) {
        reply(runGuarded(*command, arguments));
        return;
    }
    // The task keeps its own copy of the command, so it never reaches back into the registry.
    m_workers->start([gate = m_gate, command = *command, arguments, reply = std::move(reply)]() {
        Outcome outcome = runGuarded(command, arguments);
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->target) {
            QMetaObject::invokeMethod(
                gate->target, [reply, outcome = std::move(outcome)]() { reply(outcome); }, Qt::QueuedConnection);
        }
    });
}

}  // namespace quarnel
