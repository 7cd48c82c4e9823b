#include "bridge/dispatcher.h"

#include <exception>

namespace quarnel {

Dispatcher::Dispatcher(const CommandRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry)
{
    // Network waits (up to 30 s, 180 s for a sign-in) and picture work may overlap.
    m_workers.setMaxThreadCount(8);
    m_workers.setObjectName(QStringLiteral("quarnel-workers"));
}

Dispatcher::~Dispatcher()
{
    waitForWorkers();
}

void Dispatcher::waitForWorkers()
{
    m_workers.waitForDone();
}

Outcome Dispatcher::runGuarded(const Command &command, const Arguments &arguments)
{
    // Nothing may escape a command: a failure becomes the one call's message.
    try {
        return command.run(arguments);
    } catch (const std::bad_alloc &) {
        return Outcome::failure(QStringLiteral("Nicht genügend Arbeitsspeicher für den Befehl „%1“.").arg(command.name));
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
    // The destructor waits for the pool, so the dispatcher outlives every worker task.
    m_workers.start([this, command, arguments, reply = std::move(reply)]() {
        Outcome outcome = runGuarded(*command, arguments);
        QMetaObject::invokeMethod(
            this, [reply, outcome = std::move(outcome)]() { reply(outcome); }, Qt::QueuedConnection);
    });
}

}  // namespace quarnel
