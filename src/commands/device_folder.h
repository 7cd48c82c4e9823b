#pragma once

#include "bridge/command.h"

#include <QString>
#include <QStringList>

namespace quarnel {

// Folders the page was granted through a folder picker, kept in the data folder: a stored folder
// handle tells the page only its name, and a later run still needs to know which folder on disk
// that name stands for.
class FolderGrants
{
public:
    explicit FolderGrants(QString dataFolder);

    // Remembers a granted folder as the newest of its name.
    void remember(const QString &path) const;
    // The newest granted folder with this last name that still exists; empty when there is none.
    QString latestNamed(const QString &name) const;

private:
    QStringList load() const;
    QString m_file;
};

// Entries below <folder>/Quarnel, that entry included, that are links (symbolic links, Windows
// junctions and shortcuts the file system follows) whose target lies outside the folder or cannot
// be resolved. Paths are relative to the folder, with '/'. Links are never followed while looking.
QStringList linksLeadingOutside(const QString &folder);

// device_folder_links: {checked, outside} for the newest granted folder of that name; checked is
// false when no granted folder of that name is known.
Outcome deviceFolderLinks(const FolderGrants &grants, const QString &name);

}  // namespace quarnel
