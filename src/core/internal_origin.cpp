/*
 * Registers the page's own URL scheme with the web engine, builds the start address and tests
 * whether a URL belongs to that origin.
 */
#include "core/internal_origin.h"

#include <QWebEngineUrlScheme>

namespace quarnel {

void registerInternalScheme()
{
    QWebEngineUrlScheme scheme(kInternalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed
                    | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl startPageUrl()
{
    return QUrl(QStringLiteral("quarnel://app/index.html"));
}

bool isInternalOrigin(const QUrl &url)
{
    return url.scheme() == QLatin1String(kInternalScheme) && url.host() == QLatin1String(kInternalHost)
           && url.port() == -1 && url.userInfo().isEmpty();
}

}  // namespace quarnel
