#pragma once

#include <QString>

#include <filesystem>

namespace quarnel::platform {

// A path of the standard library from a text and back: Windows paths are wide, elsewhere they
// are the UTF-8 bytes. Names that are not valid UTF-8 come back with replacement characters.
std::filesystem::path toFilesystemPath(const QString &text);
QString fromFilesystemPath(const std::filesystem::path &path);

}  // namespace quarnel::platform
