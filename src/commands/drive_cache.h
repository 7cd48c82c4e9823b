#pragma once

#include "bridge/command.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace quarnel {

// The file cache below "<data folder>/drive-image-cache". Every path is relative to that root;
// nothing a page sends can reach outside it, neither with ".." nor through a symbolic link.
class DriveCache
{
public:
    explicit DriveCache(QString root);

    Outcome list(const QString &path) const;
    Outcome read(const QString &path) const;
    Outcome write(const QString &path, const QString &base64) const;
    Outcome stat(const QString &path) const;
    Outcome makeFolder(const QString &path) const;
    Outcome remove(const QString &path, bool recursive) const;

    // Splits a cache path into its names; "." components vanish. Nothing for a path with a
    // drive or network prefix, a leading separator, a ".." component or a name with a colon.
    static std::optional<QStringList> splitPath(const QString &path);

private:
    // Reading, writing, listing and making folders would follow a link as the last name;
    // stat and remove look at the link itself.
    enum class LastLink { Refuse, Allow };

    // Validates the path, makes sure the root exists and refuses folders on the way that are
    // links. On failure returns nothing with the message in *failure.
    std::optional<std::filesystem::path> locate(const QString &path, LastLink lastLink, Outcome *failure) const;

    std::filesystem::path m_root;
};

}  // namespace quarnel
