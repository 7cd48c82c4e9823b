#pragma once

#include <QUrl>

namespace quarnel::platform {

// Opens a URL in the user's default browser. QUARNEL_BROWSER, when set, names a program that is
// started with the URL as its only argument instead (tests use a stand-in). Returns false when
// nothing could be started.
bool openInBrowser(const QUrl &url);

}  // namespace quarnel::platform
