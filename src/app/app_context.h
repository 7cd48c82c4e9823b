#pragma once

#include "app/asset_catalog.h"
#include "core/host_settings.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quarnel {

// Everything the host settles before it opens the window: where the user's data lives, which
// page files are embedded and what configuration the page receives.
struct AppContext
{
    QString dataFolder;
    AssetCatalog assets;
    HostSettings settings;
    QJsonObject pageConfiguration;
};

// Builds the context on a thread with an 8 MiB stack and waits for it. On failure returns
// nothing and sets the message the process stops with.
std::optional<AppContext> buildAppContext(QString *failure);

}  // namespace quarnel
