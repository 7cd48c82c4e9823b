#pragma once

#include <QString>

namespace quarnel::platform {

// Reports a failure that stops the process before or instead of the window.
void showFatalMessage(const QString &text);

}  // namespace quarnel::platform
