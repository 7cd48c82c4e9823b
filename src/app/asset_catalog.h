#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace quarnel {

// The set of embedded page files, keyed by absolute path ("/index.html"), and the rules that
// turn a request path into one of them.
class AssetCatalog
{
public:
    // Reads every file below the resource root (":/www" in the program).
    static AssetCatalog fromResources(const QString &root = QStringLiteral(":/www"));
    AssetCatalog() = default;
    AssetCatalog(QString root, QSet<QString> paths);

    bool isEmpty() const { return m_paths.isEmpty(); }
    int size() const { return int(m_paths.size()); }
    bool contains(const QString &path) const { return m_paths.contains(path); }

    // Looks the request path up as is, with ".html", as a folder's "index.html", and finally
    // falls back to "/index.html". Returns the asset path that answers the request.
    QString resolve(const QString &requestPath) const;

    // Full resource name of an asset path, for reading it.
    QString resourceName(const QString &assetPath) const { return m_root + assetPath; }

    static QByteArray mimeTypeFor(const QString &assetPath, const QByteArray &content);

private:
    QString m_root;
    QSet<QString> m_paths;
};

}  // namespace quarnel
