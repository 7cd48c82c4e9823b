#pragma once

#include <QString>

namespace quarnel {

class CommandRegistry;
struct HostSettings;

// Fills the registry with every command the page may call. The one place that names them.
void registerCommands(CommandRegistry &registry, const QString &dataFolder, const HostSettings &settings);

}  // namespace quarnel
