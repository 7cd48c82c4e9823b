/*
 * Remembers granted folders in a JSON file, newest first, and looks for links that lead out of one
 * of them. A lookup turns a bare folder name into the newest matching path on disk, then the part
 * below its Quarnel entry is walked. The list is reread for each lookup, so separate FolderGrants
 * objects on one data folder stay in step through the file.
 */
#include "commands/device_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quarnel {

namespace {

constexpr int kRememberedFolders = 16;

bool isLink(const QFileInfo &info)
{
    // isSymLink does not cover Windows junctions, so they are asked for separately.
    return info.isSymLink() || info.isJunction();
}

// Whether path is the folder itself or lies inside it (both canonical).
bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps /a/finds-old from counting as inside /a/finds; a root such as "/"
    // already ends in one.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

}  // namespace

FolderGrants::FolderGrants(QString dataFolder)
    : m_file(QDir(dataFolder).filePath(QStringLiteral("granted-folders.json")))
{
}

QStringList FolderGrants::load() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    // Broken JSON or a missing key falls through as an empty array, so a damaged file reads as no
    // grants.
    for (const QJsonValue &value :
         QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("folders")).toArray()) {
        if (value.isString() && !value.toString().isEmpty())
            paths.append(value.toString());
    }
    return paths;
}

void FolderGrants::remember(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = load();
    // Removing before prepending moves a known folder to the front without a duplicate:
    // remembering B in [A, B] gives [B, A].
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kRememberedFolders)
        paths.removeLast();
    // The old list stays in place until commit replaces it, so an interrupted write does not leave
    // half a file.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("folders"), QJsonArray::fromStringList(paths)}}).toJson());
    file.commit();
}

QString FolderGrants::latestNamed(const QString &name) const
{
    for (const QString &path : load()) {
        const QFileInfo info(path);
        // A deleted folder is passed over, so an older grant with the same last name can answer
        // instead.
        if (info.fileName() == name && info.isDir())
            return path;
    }
    return {};
}

QStringList linksLeadingOutside(const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QDir base(folder);
    QStringList outside;
    const auto check = [&](const QFileInfo &entry) {
        if (!isLink(entry))
            return;
        // Empty for a dangling link, which is then reported as leading outside.
        const QString target = entry.canonicalFilePath();
        if (root.isEmpty() || target.isEmpty() || !isInside(target, root))
            outside.append(base.relativeFilePath(entry.absoluteFilePath()));
    };
    const QFileInfo quarnel(base.filePath(QStringLiteral("Quarnel")));
    // Checked first, because a Quarnel entry that itself leads outside is reported without listing
    // what lies behind it.
    check(quarnel);
    if (!outside.isEmpty() || !quarnel.isDir())
        return outside;
    // Without FollowSymlinks the walk lists a linked folder but does not enter it.
    QDirIterator entries(quarnel.filePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        check(entries.fileInfo());
    }
    outside.sort();
    return outside;
}

Outcome deviceFolderLinks(const FolderGrants &grants, const QString &name)
{
    const QString folder = grants.latestNamed(name);
    // checked separates "no links found" from "folder unknown", as outside is an empty array in
    // both cases.
    QJsonObject result{{QStringLiteral("checked"), !folder.isEmpty()}, {QStringLiteral("outside"), QJsonArray()}};
    if (!folder.isEmpty())
        result.insert(QStringLiteral("outside"), QJsonArray::fromStringList(linksLeadingOutside(folder)));
    return Outcome::success(result);
}

}  // namespace quarnel
