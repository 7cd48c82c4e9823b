/*
 * Locates the user's base folder for application data and creates this application's own folder
 * below it.
 */
#include "platform/data_folder.h"

#include "core/app_identity.h"

#include <QDir>

namespace quarnel::platform {

QString roamingDataBase()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("APPDATA");
#else
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
#endif
}

QString ensureDataFolder(QString *error)
{
    const QString base = roamingDataBase();
    // Reached when APPDATA is unset or empty; the other branch of roamingDataBase has a fallback
    // that is not empty.
    if (base.isEmpty()) {
        if (error)
            *error = QStringLiteral("Der Ordner für Anwendungsdaten ist nicht bekannt.");
        return {};
    }
    const QString folder = QDir(base).filePath(QString::fromLatin1(identity::kApplicationId));
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Der Datenordner „%1“ kann nicht angelegt werden.")
                         .arg(QDir::toNativeSeparators(folder));
        return {};
    }
    return folder;
}

}  // namespace quarnel::platform
