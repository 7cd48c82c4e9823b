/*
 * Builds a disk-backed browser profile: storage goes to the webview subfolder of the data folder,
 * the cache one level deeper, and a handler given the asset catalogue answers the internal scheme.
 */
#include "app/web_profile.h"

#include "app/asset_scheme_handler.h"
#include "core/internal_origin.h"

#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace quarnel {

QWebEngineProfile *createWebProfile(const QString &dataFolder, const AssetCatalog &assets, QObject *parent)
{
    // The storage name is what makes the profile persistent; the constructor without one gives an
    // off-the-record profile.
    auto *profile = new QWebEngineProfile(QStringLiteral("quarnel"), parent);
    const QString storage = QDir(dataFolder).filePath(QStringLiteral("webview"));
    profile->setPersistentStoragePath(storage);
    profile->setCachePath(QDir(storage).filePath(QStringLiteral("cache")));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setSpellCheckEnabled(false);

    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    // Pasting from script works only while JavascriptCanAccessClipboard is on as well.
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

    profile->installUrlSchemeHandler(kInternalScheme, new AssetSchemeHandler(assets, profile));
    return profile;
}

}  // namespace quarnel
