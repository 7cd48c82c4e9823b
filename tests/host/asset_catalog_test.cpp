/*
 * Covers how a requested path becomes a bundled asset and a MIME type, which URLs count as the
 * application's own, and how file dialogs are answered from environment variables. The catalog
 * tests work on a fixed list of paths and need no real assets. The picker test changes
 * process-wide variables step by step, so its order matters and it clears them at the end.
 */
#include "app/asset_catalog.h"
#include "app/guarded_page.h"
#include "core/internal_origin.h"

#include <QTemporaryDir>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

TEST(AssetCatalog, LookupOrderAndFallback)
{
    // The list is what resolve() can find: an exact path, a path with ".html" added, or a folder's
    // index.html. The entries "/help" and "/help/index.html" are both present so that their
    // precedence shows.
    const AssetCatalog catalog(QStringLiteral(":/www"),
                               {QStringLiteral("/index.html"), QStringLiteral("/js/app.js"),
                                QStringLiteral("/about.html"), QStringLiteral("/help/index.html"),
                                QStringLiteral("/help"), QStringLiteral("/data/a.json")});
    // Whatever finds no entry gets /index.html, including "/data", a folder without an index of
    // its own, and paths that climb with "..". A missing leading slash is tolerated: "data/a.json"
    // finds "/data/a.json".
    const struct
    {
        const char *request;
        const char *asset;
    } cases[] = {
        {"/js/app.js", "/js/app.js"},
        {"/about", "/about.html"},
        {"/help", "/help"},  // the path itself wins over the folder's index
        {"/help/", "/help/index.html"},
        {"/data", "/index.html"},
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/missing/page", "/index.html"},
        {"/js/../index.html", "/index.html"},
        {"/../qtwebchannel/qwebchannel.js", "/index.html"},
        {"data/a.json", "/data/a.json"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalog.resolve(QString::fromLatin1(c.request)).toStdString(), c.asset) << c.request;
}

TEST(AssetCatalog, MimeTypesThePageNeeds)
{
    // The content argument stays empty for these rows, so the extension alone must give the type.
    // "A.PNG" shows that upper case makes no difference.
    const struct
    {
        const char *path;
        const char *type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/js/app.js", "text/javascript"},
        {"/vendor/x.mjs", "text/javascript"},
        {"/css/app.css", "text/css"},
        {"/data/coins.json", "application/json"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/icons/a.svg", "image/svg+xml"},
        {"/icons/A.PNG", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/data/fonts/f.ttf", "font/ttf"},
        {"/data/fonts/f.woff2", "font/woff2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AssetCatalog::mimeTypeFor(QString::fromLatin1(c.path), {}).toStdString(), c.type) << c.path;
    // Without a known extension the content decides.
    EXPECT_EQ(AssetCatalog::mimeTypeFor(QStringLiteral("/LICENSE"), QByteArray("\x89PNG\r\n\x1a\n", 8)).toStdString(),
              "image/png");
}

TEST(InternalOrigin, OnlyQuarnelApp)
{
    // Scheme and host must both match, and the path may be absent. A port or a user name makes the
    // URL foreign even when the host is "app".
    EXPECT_TRUE(isInternalOrigin(QUrl(QStringLiteral("quarnel://app/index.html"))));
    EXPECT_TRUE(isInternalOrigin(QUrl(QStringLiteral("quarnel://app"))));
    for (const char *url : {"quarnel://other/index.html", "https://app/index.html", "quarnel://app:8080/",
                            "quarnel://user@app/", "http://127.0.0.1/", "about:blank", "data:text/html,x"})
        EXPECT_FALSE(isInternalOrigin(QUrl(QString::fromLatin1(url)))) << url;
}

TEST(FilePickers, AnsweredFromTheEnvironmentInTests)
{
    // The variable may be inherited from the shell. Without it there is no answer at all, which
    // differs from the empty list of a cancelled dialog.
    qunsetenv("QUARNEL_PICK_PATH");
    EXPECT_FALSE(pickFromEnvironment(QWebEnginePage::FileSelectUploadFolder, {}));

    QTemporaryDir folder;
    qputenv("QUARNEL_PICK_PATH", folder.path().toUtf8());
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectUploadFolder, {}), QStringList{folder.path()});
    // When the variable names an existing folder, a save dialog answers with the suggested name
    // inside it.
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectSave, {QStringLiteral("Quarnel-Migration-2026-12-16.zip")}),
              QStringList{folder.filePath(QStringLiteral("Quarnel-Migration-2026-12-16.zip"))});
    // A suggested name never leads out of the chosen folder.
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectSave, {QStringLiteral("../../x.pdf")}),
              QStringList{folder.filePath(QStringLiteral("x.pdf"))});
    // This file does not exist, so the path is taken as the chosen file itself and the suggested
    // name "anders.pdf" is ignored.
    const QString file = folder.filePath(QStringLiteral("bericht.pdf"));
    qputenv("QUARNEL_PICK_PATH", file.toUtf8());
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectSave, {QStringLiteral("anders.pdf")}), QStringList{file});
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectOpen, {}), QStringList{file});

    // A cancelled save dialog answers nothing; the folder picker still gets its folder.
    qputenv("QUARNEL_PICK_PATH", folder.path().toUtf8());
    qputenv("QUARNEL_PICK_CANCEL", "1");
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectSave, {QStringLiteral("quarnel-raw-w1.gpx")}),
              QStringList{});
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectUploadFolder, {}), QStringList{folder.path()});
    // Cancelling needs no path: the answer is still a present but empty list.
    qunsetenv("QUARNEL_PICK_PATH");
    EXPECT_EQ(pickFromEnvironment(QWebEnginePage::FileSelectSave, {}), QStringList{});
    // With both variables gone the function gives no answer again, and later tests in this process
    // start clean.
    qunsetenv("QUARNEL_PICK_CANCEL");
    EXPECT_FALSE(pickFromEnvironment(QWebEnginePage::FileSelectSave, {}));
}
