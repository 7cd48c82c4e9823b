/*
 * Combines values fixed at build time with environment overrides into one HostSettings. Endpoints,
 * hosts and tile sources can be redirected only to loopback addresses; a rejected override leaves
 * the build value in place and adds a warning. The OAuth client values and the tile key are taken
 * from the environment without that check.
 */
#include "app/host_settings.h"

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
    // A URL needs its scheme: "localhost:8080" parses with "localhost" as the scheme and an empty
    // host, so it is ignored. In host mode the whole value is tested, so a port there is refused
    // too.
    const QString host = url ? QUrl(value).host() : value;
    if (!isLoopbackHost(host)) {
        // Without a list the override is still ignored, just silently.
        if (warnings)
            *warnings << QStringLiteral("%1 ignoriert: nur Loopback-Adressen sind erlaubt (%2).")
                             .arg(QString::fromLatin1(variable), value);
        return current;
    }
    return value;
}

}  // namespace

// Accepts "localhost" in any case and literal loopback addresses such as 127.0.0.1. Other names
// are not looked up, so one that merely resolves to loopback is refused.
bool isLoopbackHost(const QString &host)
{
    const QString name = host.toLower();
    if (name == QLatin1String("localhost"))
        return true;
    // QHostAddress does not parse URL-style brackets: "[::1]" has 5 characters, and mid(1, 3)
    // leaves "::1".
    QString bare = name;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

HostSettings HostSettings::fromBuildAndEnvironment(QStringList *warnings)
{
    HostSettings settings;
    const QString clientId = qEnvironmentVariable("QUARNEL_OAUTH_CLIENT_ID");
    const QString clientSecret = qEnvironmentVariable("QUARNEL_OAUTH_CLIENT_SECRET");
    // Being set is what counts here, not being filled: an empty variable replaces the build value,
    // whereas loopbackOverride() treats empty as unset.
    settings.oauthClientId = qEnvironmentVariableIsSet("QUARNEL_OAUTH_CLIENT_ID") ? clientId : buildValue(build::kOAuthClientId);
    settings.oauthClientSecret =
        qEnvironmentVariableIsSet("QUARNEL_OAUTH_CLIENT_SECRET") ? clientSecret : buildValue(build::kOAuthClientSecret);
    settings.authEndpoint = QUrl(loopbackOverride("QUARNEL_OAUTH_AUTH_ENDPOINT", buildValue(build::kOAuthAuthEndpoint), true, warnings));
    settings.tokenEndpoint =
        QUrl(loopbackOverride("QUARNEL_OAUTH_TOKEN_ENDPOINT", buildValue(build::kOAuthTokenEndpoint), true, warnings));
    settings.geoportalHost = loopbackOverride("QUARNEL_GEOPORTAL_HOST", buildValue(build::kGeoportalHost), false, warnings).toLower();
    settings.vendorBase = QUrl(loopbackOverride("QUARNEL_VENDOR_BASE", buildValue(build::kVendorBase), true, warnings));
    // Comes from the environment alone and stays empty when the variable is unset.
    settings.extraCaFile = qEnvironmentVariable("QUARNEL_TEST_CA");
    settings.websiteUrl = buildValue(build::kWebsiteUrl);
    settings.tilesOsm = loopbackOverride("QUARNEL_TILES_OSM", buildValue(build::kTilesOsm), true, warnings);
    settings.tilesBasemap = loopbackOverride("QUARNEL_TILES_BASEMAP", buildValue(build::kTilesBasemap), true, warnings);
    settings.tilesEsri = loopbackOverride("QUARNEL_TILES_ESRI", buildValue(build::kTilesEsri), true, warnings);
    settings.tilesReliefDe = loopbackOverride("QUARNEL_TILES_RELIEF_DE", buildValue(build::kTilesReliefDe), true, warnings);
    settings.tilesEsriKey = qEnvironmentVariableIsSet("QUARNEL_TILES_ESRI_KEY") ? qEnvironmentVariable("QUARNEL_TILES_ESRI_KEY")
                                                                                 : buildValue(build::kTilesEsriKey);
    return settings;
}

}  // namespace quarnel
