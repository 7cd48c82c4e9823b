/*
 * Maps request paths to embedded files and picks the content type they are served with. The path
 * set is collected once from the resource tree, and lookups then consult that set instead of the
 * resources. A request that matches nothing still gets the start page, so resolve() has no "not
 * found" result.
 */
#include "app/asset_catalog.h"

#include <QDirIterator>
#include <QHash>
#include <QMimeDatabase>

namespace quarnel {

AssetCatalog AssetCatalog::fromResources(const QString &root)
{
    QSet<QString> paths;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        // Cutting off the root leaves the leading slash: ":/www/js/app.js" minus 5 characters
        // gives "/js/app.js". A root ending in a slash would lose it, and no lookup would match.
        paths.insert(name.mid(root.size()));
    }
    return AssetCatalog(root, std::move(paths));
}

AssetCatalog::AssetCatalog(QString root, QSet<QString> paths) : m_root(std::move(root)), m_paths(std::move(paths)) {}

QString AssetCatalog::resolve(const QString &requestPath) const
{
    static const QString index = QStringLiteral("/index.html");
    QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // A ".." segment could reach resources outside the page (other embedded files).
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return index;

    // Trailing slashes are dropped for the folder candidate only: "/guide/" tries "/guide/",
    // "/guide/.html" and then "/guide/index.html". For "/" the folder becomes empty, since
    // "//index.html" would not match.
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString candidates[] = {
        path,
        path + QStringLiteral(".html"),
        (folder == QLatin1String("/") ? QString() : folder) + index,
    };
    for (const QString &candidate : candidates) {
        if (m_paths.contains(candidate))
            return candidate;
    }
    // Returned without checking the set, so the caller must make sure that the page is embedded,
    // as assemble() does at startup.
    return index;
}

QByteArray AssetCatalog::mimeTypeFor(const QString &assetPath, const QByteArray &content)
{
    // Module scripts are refused unless served with a JavaScript type, so the common page
    // types are fixed here rather than left to the system's MIME database.
    static const QHash<QString, QByteArray> byExtension = {
        {QStringLiteral("html"), "text/html"},
        {QStringLiteral("htm"), "text/html"},
        {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("mjs"), "text/javascript"},
        {QStringLiteral("css"), "text/css"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("webmanifest"), "application/manifest+json"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("otf"), "font/otf"},
        {QStringLiteral("woff"), "font/woff"},
        {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("map"), "application/json"},
    };
    const int slash = assetPath.lastIndexOf(QLatin1Char('/'));
    const int dot = assetPath.lastIndexOf(QLatin1Char('.'));
    // A dot counts only in the last segment: in "/v1.2/readme" it precedes the last slash, so the
    // file has no extension and the MIME database decides.
    if (dot > slash) {
        const auto found = byExtension.constFind(assetPath.mid(dot + 1).toLower());
        if (found != byExtension.constEnd())
            return found.value();
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(assetPath, content);
    return type.isValid() ? type.name().toLatin1() : QByteArrayLiteral("application/octet-stream");
}

}  // namespace quarnel
