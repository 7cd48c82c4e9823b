#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quarnel {

// Outside endpoints and the Google client registration: build settings, which tests may point at
// loopback stand-ins through QUARNEL_… environment variables.
struct HostSettings
{
    QString oauthClientId;
    QString oauthClientSecret;
    QUrl authEndpoint;
    QUrl tokenEndpoint;
    QString geoportalHost;  // lower case; the one host hessen_http_get may reach
    int geoportalPort = 0;  // the port of a loopback stand-in of the geoportal; 0: the default port
    QUrl vendorBase;        // scheme, host and port of the vendor's web host
    QString extraCaFile;    // PEM certificates trusted besides the system's, for loopback hosts only
    QString websiteUrl;     // the project's web site, linked from the about page
    // Scheme and host of the Google APIs the page calls: Drive (with its uploads) and Sheets.
    QString googleApiBase;
    QString sheetsApiBase;
    // Map tile services: scheme and host (OSM with {s}), and the imagery key (empty: no imagery).
    QString tilesOsm;
    QString tilesBasemap;
    QString tilesEsri;
    QString tilesEsriKey;
    QString tilesReliefDe;
    QString tilesPdf;

    // Reads the build settings and applies the environment's overrides. An endpoint override
    // that is not a loopback address is refused (listed in *warnings) and the build value kept;
    // so is a client id or secret override unless both sign-in endpoints are loopback addresses.
    static HostSettings fromBuildAndEnvironment(QStringList *warnings);
};

bool isLoopbackHost(const QString &host);

}  // namespace quarnel
