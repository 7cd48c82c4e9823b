#pragma once

#include <QString>

class QObject;
class QWebEngineProfile;

namespace quarnel {

class AssetCatalog;

// The named, persistent profile that holds the page's databases and key-value entries below
// the per-user data folder. Never off the record: that would lose every find at exit.
QWebEngineProfile *createWebProfile(const QString &dataFolder, const AssetCatalog &assets, QObject *parent);

}  // namespace quarnel
