/*
 * Offers file operations on a folder tree below one root directory. Each operation hands its path
 * to locate, which checks the text through splitPath, creates the root if needed and looks at the
 * components on disk for links. Only a path that passes is opened, listed, changed or deleted.
 * Results and failures both travel back as an Outcome, the latter with a German message. The
 * object holds nothing but the root, so the operations can be called in any order.
 */
#include "commands/drive_cache.h"

#include "core/base64.h"
#include "platform/file_path.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace fs = std::filesystem;

namespace quarnel {

namespace {

const QString kInvalidPath = QStringLiteral("Ungültiger Drive-Cache-Pfad.");

// Joins what went wrong with the system's own text, for example "Ordner kann nicht gelesen werden:
// ...". The error text is read in the local 8-bit encoding, not as UTF-8.
Outcome systemFailure(const QString &what, const std::error_code &error)
{
    return Outcome::failure(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(error.message().c_str())));
}

// The entry itself (a link is not followed); a missing entry is an error like any other.
fs::file_status existingStatus(const fs::path &path, std::error_code &error)
{
    const fs::file_status status = fs::symlink_status(path, error);
    // symlink_status may report a missing entry just through the file type, without an error code.
    // Filling in the code here lets stat and remove test the error alone.
    if (!error && !fs::exists(status))
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    return status;
}

}  // namespace

DriveCache::DriveCache(QString root) : m_root(platform::toFilesystemPath(root)) {}

std::optional<QStringList> DriveCache::splitPath(const QString &path)
{
    // Tested on the whole path before it is split, so "C:folder" is refused as well as
    // "C:/folder".
    static const QRegularExpression drivePrefix(QStringLiteral("^[A-Za-z]:"));
    if (path.startsWith(u'/') || path.startsWith(u'\\') || drivePrefix.match(path).hasMatch())
        return std::nullopt;
    QStringList names;
    // Both separators count on every platform and empty parts vanish: "a//./b\c" gives a, b, c. An
    // empty path or "." gives an empty list, which stands for the root itself and is not an error.
    for (const QString &part : path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        // On Windows a name such as "C:.." or "D:x" is relative to that drive's current folder and
        // a colon after a file name opens another data stream: a name with a colon or a root of
        // its own is refused on every platform, so a path means the same everywhere.
        const fs::path name = platform::toFilesystemPath(part);
        // ".." is refused even where it would stay inside the root, as in "a/../b", so the names
        // never need to be resolved against each other.
        if (part == QLatin1String("..") || part.contains(u':') || name.has_root_name() || name.has_root_directory())
            return std::nullopt;
        if (part != QLatin1String("."))
            names.append(part);
    }
    return names;
}

// The text check comes first, so a refused path does not even create the root. An empty name list
// skips the loop and yields the root.
std::optional<fs::path> DriveCache::locate(const QString &path, LastLink lastLink, Outcome *failure) const
{
    const auto names = splitPath(path);
    if (!names) {
        *failure = Outcome::failure(kInvalidPath);
        return std::nullopt;
    }
    std::error_code error;
    // An existing root is no error here. Because it is created on demand, listing a cache that was
    // never used gives an empty list instead of a failure.
    fs::create_directories(m_root, error);
    if (error) {
        *failure = systemFailure(QStringLiteral("Der Drive-Cache-Ordner kann nicht angelegt werden"), error);
        return std::nullopt;
    }
    fs::path target = m_root;
    for (qsizetype i = 0; i < names->size(); ++i) {
        target /= platform::toFilesystemPath(names->at(i));
        // An error, such as a component that does not exist yet, counts as "not a link" and the
        // walk goes on. write and makeFolder depend on this to create new entries; the other
        // operations report the missing entry themselves.
        const fs::file_status status = fs::symlink_status(target, error);
        const bool isLink = !error && fs::is_symlink(status);
        // A link on the way could lead anywhere on the disk.
        const bool last = i + 1 == names->size();
        // For "a/b" a link at a is refused in both modes, while a link at b is refused only with
        // LastLink::Refuse.
        if (isLink && (!last || lastLink == LastLink::Refuse)) {
            *failure = Outcome::failure(kInvalidPath);
            return std::nullopt;
        }
    }
    return target;
}

Outcome DriveCache::list(const QString &path) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Refuse, &failure);
    if (!target)
        return failure;
    std::error_code error;
    QJsonArray entries;
    // The overloads with an error code do not throw. A failed open or increment ends the loop, so
    // the error has to be looked at after it, and a failure halfway discards the entries gathered
    // so far.
    for (fs::directory_iterator it(*target, error), end; !error && it != end; it.increment(error)) {
        // A separate error variable keeps one unreadable entry from ending the whole listing; it
        // then appears as "file". So does a link to a folder, because the link is not followed.
        std::error_code statusError;
        const bool folder = fs::is_directory(it->symlink_status(statusError));
        entries.append(QJsonObject{
            {QStringLiteral("name"), platform::fromFilesystemPath(it->path().filename())},
            {QStringLiteral("type"), folder ? QStringLiteral("directory") : QStringLiteral("file")},
        });
    }
    if (error)
        return systemFailure(QStringLiteral("Ordner kann nicht gelesen werden"), error);
    return Outcome::success(entries);
}

Outcome DriveCache::read(const QString &path) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Refuse, &failure);
    if (!target)
        return failure;
    QFile file(platform::fromFilesystemPath(*target));
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("Datei kann nicht gelesen werden: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would be passed on as a complete one.
    if (file.error() != QFileDevice::NoError)
        return Outcome::failure(QStringLiteral("Datei kann nicht gelesen werden: %1").arg(file.errorString()));
    return Outcome::success(encodeBase64(bytes));
}

Outcome DriveCache::write(const QString &path, const QString &base64) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Refuse, &failure);
    if (!target)
        return failure;
    // An empty path or "." leads to the root, which is a folder and cannot be replaced by a file.
    if (*target == m_root)
        return Outcome::failure(kInvalidPath);
    std::error_code error;
    // Missing parent folders are made here, so a caller can write "a/b/c" without calling
    // makeFolder first.
    fs::create_directories(target->parent_path(), error);
    if (error)
        return systemFailure(QStringLiteral("Ordner kann nicht angelegt werden"), error);
    QString decodeError;
    const auto bytes = decodeBase64Strict(base64, &decodeError);
    if (!bytes)
        return Outcome::failure(decodeError);
    // Written beside the old file and renamed over it, so a failed write leaves the old copy.
    QSaveFile file(platform::fromFilesystemPath(*target));
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
        return Outcome::failure(QStringLiteral("Datei kann nicht geschrieben werden: %1").arg(file.errorString()));
    return Outcome::success();
}

Outcome DriveCache::stat(const QString &path) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Allow, &failure);
    if (!target)
        return failure;
    std::error_code error;
    const fs::file_status status = existingStatus(*target, error);
    if (error)
        return systemFailure(QStringLiteral("Eintrag kann nicht gelesen werden"), error);
    // Folders keep the size 0. For a link the size is the length of the stored target path in
    // native characters, not the size of the file it points to.
    double size = 0;
    if (fs::is_symlink(status))
        size = double(fs::read_symlink(*target, error).native().size());
    else if (fs::is_regular_file(status))
        size = double(fs::file_size(*target, error));
    if (error)
        return systemFailure(QStringLiteral("Eintrag kann nicht gelesen werden"), error);
    return Outcome::success(QJsonObject{
        {QStringLiteral("size"), size},
        {QStringLiteral("directory"), fs::is_directory(status)},
    });
}

Outcome DriveCache::makeFolder(const QString &path) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Refuse, &failure);
    if (!target)
        return failure;
    std::error_code error;
    fs::create_directories(*target, error);
    // If a file or link already has this name, the caller must not be told that a folder exists.
    // The second test of error keeps a failure of symlink_status from being overwritten by
    // file_exists.
    if (!error && !fs::is_directory(fs::symlink_status(*target, error)) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (error)
        return systemFailure(QStringLiteral("Ordner kann nicht angelegt werden"), error);
    return Outcome::success();
}

Outcome DriveCache::remove(const QString &path, bool recursive) const
{
    Outcome failure;
    const auto target = locate(path, LastLink::Allow, &failure);
    if (!target)
        return failure;
    std::error_code error;
    // fs::remove and fs::remove_all treat a missing entry as success, so this check is what makes
    // deleting one a failure.
    const fs::file_status status = existingStatus(*target, error);
    // Without recursive a folder goes through fs::remove, which fails unless it is empty. An empty
    // path means the root: removing it recursively clears the whole cache, and the next locate
    // creates the folder again.
    if (!error) {
        // remove_all deletes links inside the folder as links and never follows them.
        if (fs::is_directory(status) && recursive)
            fs::remove_all(*target, error);
        else
            fs::remove(*target, error);
    }
    if (error)
        return systemFailure(QStringLiteral("Eintrag kann nicht gelöscht werden"), error);
    return Outcome::success();
}

}  // namespace quarnel
