#pragma once

#include "bridge/arguments.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <vector>

namespace quarnel {

// What a command hands back: a JSON result or a plain German message.
struct Outcome
{
    bool ok = true;
    QJsonValue value;

    static Outcome success(QJsonValue result = QJsonValue::Null) { return {true, std::move(result)}; }
    static Outcome failure(const QString &message) { return {false, QJsonValue(message)}; }
};

// "Main" commands do small file work or start the browser and answer at once; "worker"
// commands may wait on the network or decode large pictures and run on the worker pool.
enum class RunsOn { Main, Worker };

struct Command
{
    QString name;
    std::vector<ArgumentSpec> arguments;
    RunsOn runsOn = RunsOn::Main;
    std::function<Outcome(const Arguments &)> run;
};

}  // namespace quarnel
