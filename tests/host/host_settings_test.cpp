/*
 * Checks how HostSettings merges the values fixed at build time with the QUARNEL_* environment
 * variables, and what of the result reaches the page through pageConfiguration. The tests put
 * variables into the process environment, call fromBuildAndEnvironment and compare the returned
 * fields and the collected warnings. That environment is shared by the tests in one process, so a
 * test has to clear what it sets and must not count on a variable being absent unless it has
 * removed it. Where the build value matters but is not fixed, it is read first with the variables
 * cleared and used as the expected value.
 */
#include "core/host_settings.h"

#include "app/page_bootstrap.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

TEST(HostSettings, OnlyLoopbackOverridesAreTaken)
{
    // The whole 127.x.x.x range counts as loopback, names compare without regard to case, and the
    // IPv6 address is taken with or without brackets.
    for (const char *host : {"127.0.0.1", "127.8.9.10", "localhost", "LOCALHOST", "::1", "[::1]"})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"10.0.0.1", "192.168.1.2", "example.org", "localhost.example.org", "", "::2", "0.0.0.0"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;

    // Three of these seven values are taken: the token endpoint, the geoportal host and the
    // basemap tiles. The other four are refused, and each refusal has to leave one warning.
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
    // The host is stored in lower case, so LocalHost comes back as localhost.
    EXPECT_EQ(settings.geoportalHost, QStringLiteral("localhost"));
    EXPECT_EQ(settings.oauthClientId, QString()) << "a client override needs both sign-in endpoints on loopback";
    EXPECT_EQ(settings.authEndpoint, QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")))
        << "a non-loopback override keeps the build value";
    // A refused override falls back to the build value, so this and the empty client id above hold
    // for a build that sets neither of them.
    EXPECT_EQ(settings.vendorBase.host(), QString());
    EXPECT_EQ(settings.tilesBasemap, QStringLiteral("http://127.0.0.1:9100"));
    EXPECT_FALSE(settings.tilesOsm.contains(QStringLiteral("example.org")))
        << "a tile host that is no loopback is refused";
    // The four are the auth endpoint, the vendor base, the client id and the OSM tiles. This is an
    // ASSERT because at(0) below needs a non-empty list.
    ASSERT_EQ(warnings.size(), 4);
    EXPECT_TRUE(warnings.at(0).startsWith(QStringLiteral("QUARNEL_OAUTH_AUTH_ENDPOINT ignoriert")))
        << warnings.at(0).toStdString();
    // The variables would outlive this test and change what later tests in the same process read.
    for (const char *name :
         {"QUARNEL_OAUTH_TOKEN_ENDPOINT", "QUARNEL_OAUTH_AUTH_ENDPOINT", "QUARNEL_GEOPORTAL_HOST",
          "QUARNEL_VENDOR_BASE", "QUARNEL_OAUTH_CLIENT_ID", "QUARNEL_TILES_BASEMAP", "QUARNEL_TILES_OSM"})
        qunsetenv(name);
}

// The client registration may be replaced only where the sign-in goes to a loopback stand-in, so
// no environment can send a real Google sign-in through a registration of its choice. An empty
// value only switches the sign-in off and is always taken.
TEST(HostSettings, ClientRegistrationOverridesNeedLoopbackSignInEndpoints)
{
    const char *loopbackAuth = "http://127.0.0.1:9/o/oauth2/v2/auth";
    const char *loopbackToken = "http://localhost:9/token";
    // One loopback endpoint is not enough, since the sign-in uses both: rows three and four each
    // leave one unset and are refused. The two rows with empty id and secret are taken, one of
    // them without any endpoint override.
    const struct
    {
        const char *auth;   // nullptr: not set
        const char *token;  // nullptr: not set
        const char *id;
        const char *secret;
        bool taken;
    } cases[] = {
        {loopbackAuth, loopbackToken, "test-client", "test-secret", true},
        {loopbackAuth, loopbackToken, "", "", true},
        {loopbackAuth, nullptr, "test-client", "test-secret", false},
        {nullptr, loopbackToken, "test-client", "test-secret", false},
        {"https://accounts.example.org/auth", loopbackToken, "test-client", "test-secret", false},
        {nullptr, nullptr, "test-client", "test-secret", false},
        {nullptr, nullptr, "", "", true},
    };
    for (const auto &c : cases) {
        // A nullptr removes the variable instead of skipping it, so a value from the previous case
        // cannot leak into this one.
        const auto set = [](const char *name, const char *value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        set("QUARNEL_OAUTH_AUTH_ENDPOINT", c.auth);
        set("QUARNEL_OAUTH_TOKEN_ENDPOINT", c.token);
        set("QUARNEL_OAUTH_CLIENT_ID", c.id);
        set("QUARNEL_OAUTH_CLIENT_SECRET", c.secret);
        QStringList warnings;
        // Has to be read before builtIn, whose lambda clears the four variables.
        const HostSettings settings = HostSettings::fromBuildAndEnvironment(&warnings);
        const std::string label = std::string(c.auth ? c.auth : "-") + " " + (c.token ? c.token : "-") + " " + c.id;
        // The build values are the expected result of a refused override. Clearing the variables
        // here is also the clean-up: after the last case none of the four is left set.
        const HostSettings builtIn = [] {
            for (const char *name : {"QUARNEL_OAUTH_AUTH_ENDPOINT", "QUARNEL_OAUTH_TOKEN_ENDPOINT",
                                     "QUARNEL_OAUTH_CLIENT_ID", "QUARNEL_OAUTH_CLIENT_SECRET"})
                qunsetenv(name);
            return HostSettings::fromBuildAndEnvironment(nullptr);
        }();
        if (c.taken) {
            EXPECT_EQ(settings.oauthClientId, QString::fromLatin1(c.id)) << label;
            EXPECT_EQ(settings.oauthClientSecret, QString::fromLatin1(c.secret)) << label;
        } else {
            EXPECT_EQ(settings.oauthClientId, builtIn.oauthClientId) << label;
            EXPECT_EQ(settings.oauthClientSecret, builtIn.oauthClientSecret) << label;
            // The list is filtered by name instead of counted as a whole, because a row may bring
            // other warnings, such as one for the refused accounts.example.org endpoint. The id
            // and the secret each have to be reported once.
            EXPECT_TRUE(warnings.filter(QStringLiteral("QUARNEL_OAUTH_CLIENT_ID ignoriert")).size() == 1) << label;
            EXPECT_TRUE(warnings.filter(QStringLiteral("QUARNEL_OAUTH_CLIENT_SECRET ignoriert")).size() == 1) << label;
        }
    }
}

// A build without its own settings signs in with Google itself and calls Google's APIs. A build
// folder configured before these defaults keeps its cached values until they are dropped with
// cmake -U 'QUARNEL_OAUTH_*_ENDPOINT'.
TEST(HostSettings, GoogleEndpointsAreTheDefaults)
{
    // Anything set in the surrounding shell would hide the defaults, so the four variables go
    // first.
    for (const char *name : {"QUARNEL_OAUTH_AUTH_ENDPOINT", "QUARNEL_OAUTH_TOKEN_ENDPOINT", "QUARNEL_GOOGLE_API_BASE",
                             "QUARNEL_SHEETS_API_BASE"})
        qunsetenv(name);
    // Passing nullptr is allowed for a caller that does not want the warnings.
    const HostSettings settings = HostSettings::fromBuildAndEnvironment(nullptr);
    EXPECT_EQ(settings.authEndpoint, QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")));
    EXPECT_EQ(settings.tokenEndpoint, QUrl(QStringLiteral("https://oauth2.googleapis.com/token")));
    EXPECT_EQ(settings.googleApiBase, QStringLiteral("https://www.googleapis.com"));
    EXPECT_EQ(settings.sheetsApiBase, QStringLiteral("https://sheets.googleapis.com"));
}

// The Drive and Sheets bases reach the page as they are taken; an override moves only its own
// base, and only to a loopback stand-in.
TEST(HostSettings, GoogleApiBasesTakeOnlyLoopbackOverrides)
{
    const struct
    {
        const char *variable;
        // A pointer to member lets the same loops read either base from any HostSettings object.
        QString HostSettings::*field;
        const char *configKey;
    } bases[] = {
        {"QUARNEL_GOOGLE_API_BASE", &HostSettings::googleApiBase, "googleApiBase"},
        {"QUARNEL_SHEETS_API_BASE", &HostSettings::sheetsApiBase, "sheetsApiBase"},
    };
    const struct
    {
        const char *value;  // nullptr: not set
        bool taken;
    } overrides[] = {
        {nullptr, false},
        {"http://127.0.0.1:9400", true},
        {"http://localhost:9400", true},
        {"http://[::1]:9400", true},
        {"https://www.googleapis.example", false},
        {"http://10.0.0.1:9400", false},
        {"http://127.0.0.1.example.org", false},
        {"http://127.0.0.1@googleapis.example", false},
    };
    const auto unsetAll = [&] {
        for (const auto &base : bases)
            qunsetenv(base.variable);
    };
    unsetAll();
    // Read once with both variables cleared, as the reference for refused overrides and for the
    // base that is not being overridden.
    const HostSettings builtIn = HostSettings::fromBuildAndEnvironment(nullptr);
    for (const auto &base : bases) {
        for (const auto &o : overrides) {
            // Both variables are cleared, not just the current one, so that a single override is
            // in force per case.
            unsetAll();
            if (o.value)
                qputenv(base.variable, o.value);
            const std::string label = std::string(base.variable) + "=" + (o.value ? o.value : "-");
            QStringList warnings;
            const HostSettings settings = HostSettings::fromBuildAndEnvironment(&warnings);
            const QString expected = o.taken ? QString::fromLatin1(o.value) : builtIn.*base.field;
            EXPECT_EQ(settings.*base.field, expected) << label;
            const QJsonObject config = pageConfiguration(settings);
            // Both entries are checked in each case, so swapped keys in the page configuration
            // would show as soon as one base is overridden.
            for (const auto &each : bases)
                EXPECT_EQ(config.value(QLatin1String(each.configKey)).toString(), settings.*each.field) << label;
            // The base that was not overridden has to keep its build value.
            for (const auto &other : bases) {
                if (other.field != base.field)
                    EXPECT_EQ(settings.*other.field, builtIn.*other.field) << label;
            }
            // Only a value that is set and refused warns. An unset variable and a taken override
            // both leave the list empty.
            if (o.value && !o.taken) {
                ASSERT_EQ(warnings.size(), 1) << label;
                EXPECT_TRUE(warnings.at(0).startsWith(QStringLiteral("%1 ignoriert: nur Loopback-Adressen sind erlaubt")
                                                          .arg(QLatin1String(base.variable))))
                    << warnings.at(0).toStdString();
            } else {
                EXPECT_TRUE(warnings.isEmpty()) << label;
            }
        }
    }
    unsetAll();
}

// The geoportal stand-in's port is taken only with a loopback geoportal host and only as a port
// number; the page receives it as geoportalPort, and no such entry for the service's default port.
TEST(HostSettings, GeoportalPortNeedsALoopbackHost)
{
    // Ports from 1 to 65535 are taken and surrounding blanks are dropped, so " 1 " gives 1. An
    // empty port counts as not set and stays silent, whereas 0, 65536, a sign, a letter or an
    // inner blank is refused with a warning. The last two rows hold a valid port that is refused
    // because no loopback host goes with it.
    const struct
    {
        const char *host;  // nullptr: not set
        const char *port;  // nullptr: not set
        int taken;         // 0: refused or not set
        bool warned;
    } cases[] = {
        {"localhost", "8443", 8443, false}, {"127.0.0.1", " 1 ", 1, false},
        {"::1", "65535", 65535, false},     {"localhost", nullptr, 0, false},
        {"localhost", "", 0, false},        {"localhost", "0", 0, true},
        {"localhost", "65536", 0, true},    {"localhost", "-443", 0, true},
        {"localhost", "443x", 0, true},     {"localhost", "4 43", 0, true},
        {"localhost", "1234567", 0, true},  {"geoportal.example.org", "8443", 0, true},
        {nullptr, "8443", 0, true},
    };
    for (const auto &c : cases) {
        const auto set = [](const char *name, const char *value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        set("QUARNEL_GEOPORTAL_HOST", c.host);
        set("QUARNEL_GEOPORTAL_PORT", c.port);
        const std::string label = std::string(c.host ? c.host : "-") + " " + (c.port ? c.port : "-");
        QStringList warnings;
        const HostSettings settings = HostSettings::fromBuildAndEnvironment(&warnings);
        EXPECT_EQ(settings.geoportalPort, c.taken) << label;
        // value() gives an undefined QJsonValue for a missing key, which tells an absent entry
        // from one that holds 0.
        const QJsonValue configured = pageConfiguration(settings).value(QStringLiteral("geoportalPort"));
        if (c.taken)
            EXPECT_EQ(configured, QJsonValue(c.taken)) << label;
        else
            EXPECT_TRUE(configured.isUndefined()) << label << " the default port is no entry";
        // Only warnings about the port are counted, since a refused host may add one of its own.
        EXPECT_EQ(warnings.filter(QStringLiteral("QUARNEL_GEOPORTAL_PORT ignoriert")).size(), c.warned ? 1 : 0)
            << label << " " << warnings.join(u'|').toStdString();
    }
    qunsetenv("QUARNEL_GEOPORTAL_HOST");
    qunsetenv("QUARNEL_GEOPORTAL_PORT");
}
