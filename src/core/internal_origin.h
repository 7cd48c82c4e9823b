#pragma once

#include <QUrl>

namespace quarnel {

// The page's one origin, quarnel://app. Its databases and key-value entries belong to it.
inline constexpr char kInternalScheme[] = "quarnel";
inline constexpr char kInternalHost[] = "app";

// Registers the scheme with the web engine; must run before the application object exists.
void registerInternalScheme();

QUrl startPageUrl();
bool isInternalOrigin(const QUrl &url);

}  // namespace quarnel
