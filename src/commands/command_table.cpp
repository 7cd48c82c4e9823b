#include "commands/command_table.h"

#include "bridge/command_registry.h"
#include "commands/drive_cache.h"
#include "commands/share_image.h"

#include <QDir>
#include <QImageReader>

namespace quarnel {

void registerCommands(CommandRegistry &registry, const QString &dataFolder)
{
    using T = ArgumentType;
    const QString path = QStringLiteral("path");

    QImageReader::setAllocationLimit(kDecodeLimitMiB);
    registry.add({QStringLiteral("share_prepare_image"),
                  {{QStringLiteral("data"), T::Text},
                   {QStringLiteral("maxEdge"), T::UnsignedInt32},
                   {QStringLiteral("quality"), T::UnsignedInt8}},
                  RunsOn::Worker,
                  [](const Arguments &a) {
                      return shareImageCommand(a.text(QStringLiteral("data")), a.integer(QStringLiteral("maxEdge")),
                                               a.integer(QStringLiteral("quality")));
                  }});

    const DriveCache cache(QDir(dataFolder).filePath(QStringLiteral("drive-image-cache")));
    registry.add({QStringLiteral("drive_cache_list"), {{path, T::Text}}, RunsOn::Main,
                  [cache, path](const Arguments &a) { return cache.list(a.text(path)); }});
    registry.add({QStringLiteral("drive_cache_read"), {{path, T::Text}}, RunsOn::Main,
                  [cache, path](const Arguments &a) { return cache.read(a.text(path)); }});
    registry.add({QStringLiteral("drive_cache_write"), {{path, T::Text}, {QStringLiteral("data"), T::Text}}, RunsOn::Main,
                  [cache, path](const Arguments &a) { return cache.write(a.text(path), a.text(QStringLiteral("data"))); }});
    registry.add({QStringLiteral("drive_cache_stat"), {{path, T::Text}}, RunsOn::Main,
                  [cache, path](const Arguments &a) { return cache.stat(a.text(path)); }});
    registry.add({QStringLiteral("drive_cache_mkdir"), {{path, T::Text}}, RunsOn::Main,
                  [cache, path](const Arguments &a) { return cache.makeFolder(a.text(path)); }});
    registry.add({QStringLiteral("drive_cache_remove"), {{path, T::Text}, {QStringLiteral("recursive"), T::Boolean}},
                  RunsOn::Main, [cache, path](const Arguments &a) {
                      return cache.remove(a.text(path), a.boolean(QStringLiteral("recursive")));
                  }});
}

}  // namespace quarnel
