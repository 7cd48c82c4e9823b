#include "app/host_settings.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

TEST(HostSettings, OnlyLoopbackOverridesAreTaken)
{
    for (const char *host : {"127.0.0.1", "127.8.9.10", "localhost", "LOCALHOST", "::1", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"10.0.0.1", "192.168.1.2", "example.org", "localhost.example.org", "", "::2", "0.0.0.0"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;

    qputenv("QUARNEL_OAUTH_TOKEN_ENDPOINT", "http://127.0.0.1:9000/token");
    qputenv("QUARNEL_OAUTH_AUTH_ENDPOINT", "https://accounts.example.org/o/oauth2/v2/auth");
    qputenv("QUARNEL_GEOPORTAL_HOST", "LocalHost");
    qputenv("QUARNEL_VENDOR_BASE", "https://192.168.0.10:8443");
    qputenv("QUARNEL_OAUTH_CLIENT_ID", "test-client");
    qputenv("QUARNEL_TILES_BASEMAP", "http://127.0.0.1:9100");
    qputenv("QUARNEL_TILES_OSM", "https://{s}.tiles.example.org");
    QStringList warnings;
    const HostSettings settings = HostSettings::fromBuildAndEnvironment(&warnings);
    EXPECT_EQ(settings.tokenEndpoint, QUrl(QStringLiteral("http://127.0.0.1:9000/token")));
    EXPECT_EQ(settings.geoportalHost, QStringLiteral("localhost"));
    EXPECT_EQ(settings.oauthClientId, QStringLiteral("test-client"));
    EXPECT_EQ(settings.authEndpoint.host(), QString()) << "a non-loopback override keeps the (empty) build value";
    EXPECT_EQ(settings.vendorBase.host(), QString());
    EXPECT_EQ(settings.tilesBasemap, QStringLiteral("http://127.0.0.1:9100"));
    EXPECT_FALSE(settings.tilesOsm.contains(QStringLiteral("example.org"))) << "a tile host that is no loopback is refused";
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_TRUE(warnings.at(0).startsWith(QStringLiteral("QUARNEL_OAUTH_AUTH_ENDPOINT ignoriert"))) << warnings.at(0).toStdString();
    for (const char *name : {"QUARNEL_OAUTH_TOKEN_ENDPOINT", "QUARNEL_OAUTH_AUTH_ENDPOINT", "QUARNEL_GEOPORTAL_HOST",
                             "QUARNEL_VENDOR_BASE", "QUARNEL_OAUTH_CLIENT_ID", "QUARNEL_TILES_BASEMAP", "QUARNEL_TILES_OSM"})
        qunsetenv(name);
}
