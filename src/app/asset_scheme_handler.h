#pragma once

#include "app/asset_catalog.h"

#include <QWebEngineUrlSchemeHandler>

namespace quarnel {

// Serves the embedded page on the internal origin. The query of a request is ignored so that
// a module is never loaded twice under two URLs.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit AssetSchemeHandler(AssetCatalog catalog, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    AssetCatalog m_catalog;
};

}  // namespace quarnel
