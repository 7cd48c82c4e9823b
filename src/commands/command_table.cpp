/*
 * Binds each command name to its declared arguments, its thread and a lambda that reads the
 * checked arguments and calls a helper. The helpers are locals captured by copy, so the registered
 * commands do not depend on this function's stack. A name read in a lambda must match one declared
 * beside it: the getters report no error for an unknown name, they return an empty or zero value.
 */
#include "commands/command_table.h"

#include "bridge/command_registry.h"
#include "commands/device_folder.h"
#include "commands/drive_cache.h"
#include "commands/google_sign_in.h"
#include "commands/share_image.h"
#include "commands/web_requests.h"
#include "core/host_settings.h"
#include "imaging/share_image_preparation.h"

#include <QDir>
#include <QImageReader>

namespace quarnel {

void registerCommands(CommandRegistry &registry, const QString &dataFolder, const HostSettings &settings)
{
    using T = ArgumentType;
    // Shared by the declarations and the lambdas, so that the name checked and the name read
    // cannot drift apart.
    const QString path = QStringLiteral("path");
    const QString clientId = QStringLiteral("clientId");
    const QString language = QStringLiteral("language");
    const QString url = QStringLiteral("url");

    // Each of the five google_ commands holds its own copy. The lambdas are not mutable, so they
    // can call only const or static members on it.
    const GoogleSignIn google(settings, dataFolder);
    // With an empty argument list a call may pass null, nothing or an object; names in that object
    // are neither checked nor read.
    registry.add({QStringLiteral("google_oauth_config"), {}, RunsOn::Main, [google](const Arguments &) {
                      return google.config();
                  }});
    // A sign-in can wait minutes for the browser, which would freeze the window on the main
    // thread. clientId may be null or left out and then reaches login as nullopt, while a call
    // without language is rejected.
    registry.add({QStringLiteral("google_oauth_login"),
                  {{clientId, T::TextOrNull}, {language, T::Text}},
                  RunsOn::Worker,
                  [google, clientId, language](const Arguments &a) {
                      return google.login(a.textOrNull(clientId), a.text(language), false);
                  }});
    registry.add({QStringLiteral("google_oauth_restore"),
                  {{clientId, T::TextOrNull}},
                  RunsOn::Worker,
                  [google, clientId](const Arguments &a) { return google.restore(a.textOrNull(clientId)); }});
    registry.add({QStringLiteral("google_oauth_logout"), {}, RunsOn::Main, [google](const Arguments &) {
                      return google.logout();
                  }});
    // Differs from google_oauth_login only in the final true passed to login.
    registry.add({QStringLiteral("google_oauth_pick_shared_file"),
                  {{clientId, T::TextOrNull}, {language, T::Text}},
                  RunsOn::Worker,
                  [google, clientId, language](const Arguments &a) {
                      return google.login(a.textOrNull(clientId), a.text(language), true);
                  }});

    const WebRequests web(settings);
    registry.add({QStringLiteral("hessen_http_get"), {{url, T::Text}}, RunsOn::Worker, [web, url](const Arguments &a) {
                      return web.hessenGet(a.text(url));
                  }});
    registry.add({QStringLiteral("load_app_config"), {}, RunsOn::Worker, [web](const Arguments &) {
                      return web.loadAppConfig();
                  }});
    registry.add({QStringLiteral("windows_update_manifest"), {}, RunsOn::Worker, [web](const Arguments &) {
                      return web.updateManifest();
                  }});
    registry.add({QStringLiteral("open_external_url"), {{url, T::Text}}, RunsOn::Main, [url](const Arguments &a) {
                      return WebRequests::openExternalUrl(a.text(url));
                  }});

    // This limit is static and counts in MiB: it applies to every QImageReader in the process, not
    // just to the command below, and a picture that needs more memory fails to load.
    QImageReader::setAllocationLimit(kDecodeLimitMiB);
    // The check bounds maxEdge to 32 bits and quality to 0 to 255, and lets zero through for both;
    // anything tighter is up to shareImageCommand. Both are read as qint64, since 4294967295 would
    // not fit a signed 32-bit int.
    registry.add({QStringLiteral("share_prepare_image"),
                  {{QStringLiteral("data"), T::Text},
                   {QStringLiteral("maxEdge"), T::UnsignedInt32},
                   {QStringLiteral("quality"), T::UnsignedInt8}},
                  RunsOn::Worker,
                  [](const Arguments &a) {
                      return shareImageCommand(a.text(QStringLiteral("data")), a.integer(QStringLiteral("maxEdge")),
                                               a.integer(QStringLiteral("quality")));
                  }});

    // The page sees a folder only by its name; the host knows where the granted folder lies.
    const FolderGrants grants(dataFolder);
    // Walking a large folder tree can take long, hence the worker pool. The captured copy holds
    // only the path of the grants file, so it shares no memory with other FolderGrants objects.
    registry.add({QStringLiteral("device_folder_links"),
                  {{QStringLiteral("name"), T::Text}},
                  RunsOn::Worker,
                  [grants](const Arguments &a) { return deviceFolderLinks(grants, a.text(QStringLiteral("name"))); }});

    // The drive_cache_ commands all run on the main side, inside dispatch itself, so calls from
    // one thread finish one after another. Moving one to the workers would let it overlap with a
    // write or a remove.
    const DriveCache cache(QDir(dataFolder).filePath(QStringLiteral("drive-image-cache")));
    registry.add(
        {QStringLiteral("drive_cache_list"), {{path, T::Text}}, RunsOn::Main, [cache, path](const Arguments &a) {
             return cache.list(a.text(path));
         }});
    registry.add(
        {QStringLiteral("drive_cache_read"), {{path, T::Text}}, RunsOn::Main, [cache, path](const Arguments &a) {
             return cache.read(a.text(path));
         }});
    registry.add(
        {QStringLiteral("drive_cache_write"),
         {{path, T::Text}, {QStringLiteral("data"), T::Text}},
         RunsOn::Main,
         [cache, path](const Arguments &a) { return cache.write(a.text(path), a.text(QStringLiteral("data"))); }});
    registry.add(
        {QStringLiteral("drive_cache_stat"), {{path, T::Text}}, RunsOn::Main, [cache, path](const Arguments &a) {
             return cache.stat(a.text(path));
         }});
    registry.add(
        {QStringLiteral("drive_cache_mkdir"), {{path, T::Text}}, RunsOn::Main, [cache, path](const Arguments &a) {
             return cache.makeFolder(a.text(path));
         }});
    // recursive has no default: a call that leaves it out is rejected before anything is removed.
    registry.add({QStringLiteral("drive_cache_remove"),
                  {{path, T::Text}, {QStringLiteral("recursive"), T::Boolean}},
                  RunsOn::Main,
                  [cache, path](const Arguments &a) {
                      return cache.remove(a.text(path), a.boolean(QStringLiteral("recursive")));
                  }});
}

}  // namespace quarnel
