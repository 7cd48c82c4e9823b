#include "core/host_settings.h"

#include "build_settings.h"  // generated: quarnel::build

#include <QHostAddress>

namespace quarnel {

namespace {

QString buildValue(const char *value)
{
    return QString::fromUtf8(value).trimmed();
}

// Takes the override when it is set and names a loopback address; url says whether the value is
// a whole URL or a bare host name.
QString loopbackOverride(const char *variable, const QString &current, bool url, QStringList *warnings)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty())
        return current;
    const QString host = url ? QUrl(value).host() : value;
    if (!isLoopbackHost(host)) {
        if (warnings)
            *warnings << QStringLiteral("%1 ignoriert: nur Loopback-Adressen sind erlaubt (%2).")
                             .arg(QString::fromLatin1(variable), value);
        return current;
    }
    return value;
}

// The client registration may be replaced only while the sign-in talks to loopback stand-ins:
// anywhere else it would send a real Google sign-in through a registration of the environment's
// choice. An empty value only switches the sign-in off and is always taken. The value itself is
// never logged, since it may be a secret.
QString clientOverride(const char *variable, const QString &current, bool signInOnLoopback, QStringList *warnings)
{
    if (!qEnvironmentVariableIsSet(variable))
        return current;
    const QString value = qEnvironmentVariable(variable);
    if (value.trimmed().isEmpty() || signInOnLoopback)
        return value;
    if (warnings)
        *warnings << QStringLiteral("%1 ignoriert: nur erlaubt, wenn beide Google-Endpunkte Loopback-Adressen sind.")
                         .arg(QString::fromLatin1(variable));
    return current;
}

// A test's geoportal stand-in listens on a port of its own. The port is taken only while the
// geoportal host is a loopback name, so it can never move requests meant for the real geoportal.
int geoportalPortOverride(const QString &geoportalHost, QStringList *warnings)
{
    const char *variable = "QUARNEL_GEOPORTAL_PORT";
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty())
        return 0;
    const auto refuse = [&](const QString &reason) {
        if (warnings)
            *warnings << QStringLiteral("%1 ignoriert: %2 (%3).").arg(QString::fromLatin1(variable), reason, value);
        return 0;
    };
    if (!isLoopbackHost(geoportalHost))
        return refuse(QStringLiteral("nur erlaubt, wenn QUARNEL_GEOPORTAL_HOST eine Loopback-Adresse ist"));
    bool digitsOnly = value.size() <= 5;
    for (const QChar c : value)
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    const int port = digitsOnly ? value.toInt() : 0;
    if (port < 1 || port > 65535)
        return refuse(QStringLiteral("keine Portnummer von 1 bis 65535"));
    return port;
}

}  // namespace

bool isLoopbackHost(const QString &host)
{
    const QString name = host.toLower();
    if (name == QLatin1String("localhost"))
        return true;
    QString bare = name;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

HostSettings HostSettings::fromBuildAndEnvironment(QStringList *warnings)
{
    HostSettings settings;
    settings.authEndpoint =
        QUrl(loopbackOverride("QUARNEL_OAUTH_AUTH_ENDPOINT", buildValue(build::kOAuthAuthEndpoint), true, warnings));
    settings.tokenEndpoint =
        QUrl(loopbackOverride("QUARNEL_OAUTH_TOKEN_ENDPOINT", buildValue(build::kOAuthTokenEndpoint), true, warnings));
    const bool signInOnLoopback = settings.authEndpoint.isValid() && isLoopbackHost(settings.authEndpoint.host())
                                  && settings.tokenEndpoint.isValid() && isLoopbackHost(settings.tokenEndpoint.host());
    settings.oauthClientId =
        clientOverride("QUARNEL_OAUTH_CLIENT_ID", buildValue(build::kOAuthClientId), signInOnLoopback, warnings);
    settings.oauthClientSecret = clientOverride("QUARNEL_OAUTH_CLIENT_SECRET", buildValue(build::kOAuthClientSecret),
                                                signInOnLoopback, warnings);
    settings.geoportalHost =
        loopbackOverride("QUARNEL_GEOPORTAL_HOST", buildValue(build::kGeoportalHost), false, warnings).toLower();
    settings.geoportalPort = geoportalPortOverride(settings.geoportalHost, warnings);
    settings.vendorBase = QUrl(loopbackOverride("QUARNEL_VENDOR_BASE", buildValue(build::kVendorBase), true, warnings));
    // Trusted for loopback hosts only (see fetchHttp), so it cannot vouch for a real service.
    settings.extraCaFile = qEnvironmentVariable("QUARNEL_TEST_CA");
    settings.websiteUrl = buildValue(build::kWebsiteUrl);
    settings.googleApiBase =
        loopbackOverride("QUARNEL_GOOGLE_API_BASE", buildValue(build::kGoogleApiBase), true, warnings);
    settings.sheetsApiBase =
        loopbackOverride("QUARNEL_SHEETS_API_BASE", buildValue(build::kSheetsApiBase), true, warnings);
    settings.tilesOsm = loopbackOverride("QUARNEL_TILES_OSM", buildValue(build::kTilesOsm), true, warnings);
    settings.tilesBasemap = loopbackOverride("QUARNEL_TILES_BASEMAP", buildValue(build::kTilesBasemap), true, warnings);
    settings.tilesEsri = loopbackOverride("QUARNEL_TILES_ESRI", buildValue(build::kTilesEsri), true, warnings);
    settings.tilesReliefDe =
        loopbackOverride("QUARNEL_TILES_RELIEF_DE", buildValue(build::kTilesReliefDe), true, warnings);
    settings.tilesPdf = loopbackOverride("QUARNEL_TILES_PDF", buildValue(build::kTilesPdf), true, warnings);
    settings.tilesEsriKey = qEnvironmentVariableIsSet("QUARNEL_TILES_ESRI_KEY")
                                ? qEnvironmentVariable("QUARNEL_TILES_ESRI_KEY")
                                : buildValue(build::kTilesEsriKey);
    return settings;
}

}  // namespace quarnel
