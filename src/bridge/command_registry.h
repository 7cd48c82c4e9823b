#pragma once

#include "bridge/command.h"

#include <QHash>
#include <QStringList>

namespace quarnel {

// Name → command. Filled once at start from the command table; read-only afterwards.
class CommandRegistry
{
public:
    void add(Command command);
    const Command *find(const QString &name) const;
    QStringList names() const;

private:
    QHash<QString, Command> m_commands;
};

}  // namespace quarnel
