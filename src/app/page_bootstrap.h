#pragma once

#include <QJsonObject>
#include <QString>

class QWebEnginePage;

namespace quarnel {

struct HostSettings;

// The read-only configuration object the page receives as window.__QUARNEL_CONFIG__.
QJsonObject pageConfiguration(const HostSettings &settings);

// Source of the script that runs before any page script in the main frame: it connects the web
// channel and defines window.__HOST_INTERNALS__ and window.__QUARNEL_CONFIG__.
QString bridgeScriptSource(const QJsonObject &configuration);

// Adds the bridge script to the page's scripts.
void installBridgeScript(QWebEnginePage &page, const QJsonObject &configuration);

}  // namespace quarnel
