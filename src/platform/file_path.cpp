/*
 * Converts paths through the platform's native string type on the way in and through UTF-8 on the
 * way out.
 */
#include "platform/file_path.h"

namespace quarnel::platform {

std::filesystem::path toFilesystemPath(const QString &text)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(text.toStdString());
#endif
}

QString fromFilesystemPath(const std::filesystem::path &path)
{
    const std::string bytes = path.u8string();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace quarnel::platform
