#pragma once

#include <QString>
#include <QUrl>

namespace quarnel::platform {

// Opens a URL in the user's default browser without waiting for it. QUARNEL_BROWSER, when set,
// names a program that is started with the URL as its only argument instead (tests use a
// stand-in). Returns false with the system's text in *error when nothing could be started.
bool openInBrowser(const QUrl &url, QString *error = nullptr);

}  // namespace quarnel::platform
