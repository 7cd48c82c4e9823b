#pragma once

#include <QString>

namespace quarnel {

class CommandRegistry;

// Fills the registry with every command the page may call. The one place that names them.
void registerCommands(CommandRegistry &registry, const QString &dataFolder);

}  // namespace quarnel
