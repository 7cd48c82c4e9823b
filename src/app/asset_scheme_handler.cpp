/*
 * Answers page requests from the embedded files, after checking origin and method. Unknown paths
 * receive the start page through the catalog, so UrlNotFound is reported only when the chosen
 * resource cannot be opened.
 */
#include "app/asset_scheme_handler.h"

#include "core/internal_origin.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

namespace quarnel {

AssetSchemeHandler::AssetSchemeHandler(AssetCatalog catalog, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_catalog(std::move(catalog))
{
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!isInternalOrigin(url)) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    if (job->requestMethod() != QByteArrayLiteral("GET") && job->requestMethod() != QByteArrayLiteral("HEAD")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Decoding first lets resolve() see plain names and ".." segments.
    const QString asset = m_catalog.resolve(url.path(QUrl::FullyDecoded));
    QFile file(m_catalog.resourceName(asset));
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The reply is read after this method returns, so the job owns the buffer.
    auto *buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(AssetCatalog::mimeTypeFor(asset, buffer->data().left(512)), buffer);
}

}  // namespace quarnel
