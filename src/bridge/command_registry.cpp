/*
 * Keeps commands in a hash by name; find returns a pointer into that hash, which a later add may
 * invalidate.
 */
#include "bridge/command_registry.h"

#include <algorithm>

namespace quarnel {

void CommandRegistry::add(Command command)
{
    Q_ASSERT(!m_commands.contains(command.name));
    const QString name = command.name;
    m_commands.insert(name, std::move(command));
}

const Command *CommandRegistry::find(const QString &name) const
{
    const auto it = m_commands.constFind(name);
    return it == m_commands.constEnd() ? nullptr : &it.value();
}

QStringList CommandRegistry::names() const
{
    QStringList list = m_commands.keys();
    // Hash order is arbitrary; sorting makes the list repeatable.
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace quarnel
