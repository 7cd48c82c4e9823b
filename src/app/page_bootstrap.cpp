#include "app/page_bootstrap.h"

#include "core/app_identity.h"
#include "core/host_settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quarnel {

namespace {

// Runs inside a closure after qwebchannel.js, so neither the channel nor its objects become
// page globals. Calls made before the channel is connected wait in a queue. Ids carry a
// per-document token so that an answer meant for an earlier document is never taken for one of
// this document's calls. A call the channel cannot carry (no JSON form, or nested deeper than the
// host's JSON reader accepts, which drops the whole message) is refused at once and leaves
// nothing pending.
const char kBridgeScript[] = R"JS(
  const config = deepFreeze(JSON.parse(CONFIG_JSON));
  function deepFreeze(value) {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(deepFreeze);
      Object.freeze(value);
    }
    return value;
  }
  const documentToken = crypto.randomUUID();
  const pending = new Map();
  const waiting = [];
  let host = null;
  let sequence = 0;

  const DEPTH_LIMIT = 100;

  // The reason the arguments cannot cross the channel as JSON, or ''. Whatever else JSON cannot
  // carry (a toJSON that throws) is caught when sending.
  function unsendable(value, depth, ancestors) {
    if (typeof value === 'bigint') return 'die Argumente enthalten eine BigInt-Zahl';
    if (value === null || typeof value !== 'object') return '';
    if (ancestors.has(value)) return 'die Argumente verweisen auf sich selbst';
    if (depth > DEPTH_LIMIT) return 'die Argumente sind tiefer als ' + DEPTH_LIMIT + ' Ebenen verschachtelt';
    ancestors.add(value);
    for (const item of Object.values(value)) {
      const problem = unsendable(item, depth + 1, ancestors);
      if (problem) return problem;
    }
    ancestors.delete(value);
    return '';
  }

  function send(call) {
    try {
      host.invoke(call.id, call.name, call.args);
    } catch (error) {
      console.warn('[Bridge] ' + call.name + ' not sent: ' + (error && error.message));
      settle(call.id, false, 'Der Befehl „' + call.name + '“ wurde nicht gesendet.');
    }
  }

  function settle(id, ok, value) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (ok) call.resolve(value === undefined ? null : value);
    else call.reject(typeof value === 'string' ? value : String(value));
  }

  function connect() {
    if (!(window.qt && window.qt.webChannelTransport)) {
      setTimeout(connect, 0);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, (channel) => {
      host = channel.objects.quarnelHost;
      host.settled.connect((id, ok, valueJson) => settle(id, ok, JSON.parse(valueJson)[0]));
      waiting.splice(0).forEach(send);
    });
  }

  const internals = Object.freeze({
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const call = { id: documentToken + ':' + (++sequence), name: String(name), args: args === undefined ? null : args };
        const problem = unsendable(call.args, 1, new Set());
        if (problem) {
          reject('Der Befehl „' + call.name + '“ wurde nicht gesendet: ' + problem + '.');
          return;
        }
        pending.set(call.id, { resolve, reject });
        if (host) send(call);
        else waiting.push(call);
      });
    },
  });

  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, '__QUARNEL_CONFIG__', { ...fixed, value: config });
  Object.defineProperty(window, '__HOST_INTERNALS__', { ...fixed, value: internals });
  connect();
)JS";

QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qwebchannel.js is missing from the WebChannel module's resources");
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QJsonObject pageConfiguration(const HostSettings &settings)
{
    QJsonObject configuration{
        {QStringLiteral("productName"), QString::fromLatin1(identity::kProductName)},
        {QStringLiteral("hostVersion"), QString::fromLatin1(identity::kHostVersion)},
        {QStringLiteral("geoportalHost"), settings.geoportalHost},
        {QStringLiteral("websiteUrl"), settings.websiteUrl},
        {QStringLiteral("googleApiBase"), settings.googleApiBase},
        {QStringLiteral("sheetsApiBase"), settings.sheetsApiBase},
        {QStringLiteral("tiles"),
         QJsonObject{
             {QStringLiteral("osm"), settings.tilesOsm},
             {QStringLiteral("basemap"), settings.tilesBasemap},
             {QStringLiteral("esri"), settings.tilesEsri},
             {QStringLiteral("esriKey"), settings.tilesEsriKey},
             {QStringLiteral("reliefDe"), settings.tilesReliefDe},
             {QStringLiteral("pdf"), settings.tilesPdf},
         }},
    };
    // Only a test's stand-in has a port of its own; the real geoportal is reached on the default one.
    if (settings.geoportalPort > 0)
        configuration.insert(QStringLiteral("geoportalPort"), settings.geoportalPort);
    return configuration;
}

QString bridgeScriptSource(const QJsonObject &configuration)
{
    const QByteArray json = QJsonDocument(configuration).toJson(QJsonDocument::Compact);
    // The configuration is embedded as a JSON string literal and parsed, never as code.
    const QByteArray literal = QJsonDocument(QJsonArray{QString::fromUtf8(json)}).toJson(QJsonDocument::Compact);
    QString script =
        QStringLiteral("(function () {\n'use strict';\nconst CONFIG_JSON = %1[0];\n").arg(QString::fromUtf8(literal));
    script += webChannelLibrary();
    script += QString::fromUtf8(kBridgeScript);
    script += QStringLiteral("\n})();\n");
    return script;
}

void installBridgeScript(QWebEnginePage &page, const QJsonObject &configuration)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quarnel-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(bridgeScriptSource(configuration));
    page.scripts().insert(script);
}

}  // namespace quarnel
