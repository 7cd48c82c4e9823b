#pragma once

#include "bridge/command.h"
#include "core/host_settings.h"

namespace quarnel {

// The narrowly defined outside requests the page may ask for, and the hand-over of links to the
// default browser.
class WebRequests
{
public:
    explicit WebRequests(HostSettings settings) : m_settings(std::move(settings)) {}

    Outcome hessenGet(const QString &url) const;
    Outcome loadAppConfig() const;
    Outcome updateManifest() const;
    static Outcome openExternalUrl(const QString &url);

    // Whether a URL may be requested from the geoportal: https and exactly the one host.
    bool isGeoportalUrl(const QUrl &url) const;

    static constexpr qint64 kManifestLimit = 131072;

private:
    QUrl vendorUrl(const QString &path) const;

    HostSettings m_settings;
};

}  // namespace quarnel
