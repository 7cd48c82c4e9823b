#pragma once

#include <QString>

namespace quarnel::platform {

// The user's roaming application-data base: %APPDATA% on Windows, $XDG_DATA_HOME (default
// ~/.local/share) elsewhere.
QString roamingDataBase();

// The per-user data folder (roaming base joined with the application identifier), created with
// its parents when missing. Returns an empty string and sets error when it cannot be created.
QString ensureDataFolder(QString *error);

}  // namespace quarnel::platform
