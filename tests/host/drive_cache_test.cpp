/*
 * Exercises a file cache that is addressed by relative paths and exchanges content as Base64. A
 * path is first split into names and refused as a whole if it could lead out of the root; the
 * operations then work on the real file system in a temporary directory. The tests look at the
 * disk directly as well as through the cache, so they also notice side effects such as stray
 * folders or changed files outside. Some checks need Linux behaviour, such as symbolic links and
 * system error texts.
 */
#include "commands/drive_cache.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quarnel;

namespace {

const QString kInvalid = QStringLiteral("Ungültiger Drive-Cache-Pfad.");

// The marker text keeps a missing file apart from an empty one, which a later test depends on.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes past the cache, for files that must exist outside its root.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A success gets a text of its own, so a comparison with an expected message fails readably when
// the call unexpectedly worked.
std::string failureText(const Outcome &outcome)
{
    return outcome.ok ? std::string("(succeeded)") : outcome.value.toString().toStdString();
}

}  // namespace

// The cache root lies two levels down in the temporary directory, and neither level exists at the
// start, so tests can watch when it is created.
class DriveCacheTest : public ::testing::Test
{
protected:
    // Must be declared before cache: members are initialised in this order, and the cache's path
    // is taken from it.
    QTemporaryDir temp;
    QString root() const { return temp.filePath(QStringLiteral("data/drive-image-cache")); }
    QString outside() const { return temp.filePath(QStringLiteral("outside")); }
    DriveCache cache{temp.filePath(QStringLiteral("data/drive-image-cache"))};
};

TEST(DriveCachePaths, SplitsValidPathsAndRefusesEscapes)
{
    // An empty names text is a valid result: "" and "." mean the root itself. Both slashes
    // separate names, while single dots and doubled or trailing slashes drop out. ".." is refused
    // as a whole name even where the path would stay inside, as in "a/../b", but "..b" and "c.."
    // are ordinary names.
    const struct
    {
        const char *path;
        const char *names;  // joined with "|"; nullptr for refused
    } cases[] = {
        {"", ""},
        {".", ""},
        {"a/b/c.jpg", "a|b|c.jpg"},
        {"a\\b\\c.jpg", "a|b|c.jpg"},
        {"./a/./b", "a|b"},
        {"a//b/", "a|b"},
        {"..", nullptr},
        {"a/../b", nullptr},
        {"a\\..\\b", nullptr},
        {"/etc/passwd", nullptr},
        {"\\Windows", nullptr},
        {"C:\\Users", nullptr},
        {"c:relative", nullptr},
        {"\\\\server\\share\\x", nullptr},
        {"a/..b/c..", "a|..b|c.."},
        // A drive-relative name in the middle would leave the cache on Windows, and a colon
        // names another data stream there: refused on every platform alike.
        {"a/C:../b", nullptr},
        {"a\\D:x", nullptr},
        {"a/c:", nullptr},
        {"bild.jpg:zone", nullptr},
        {"./C:", nullptr},
    };
    for (const auto &c : cases) {
        const auto names = DriveCache::splitPath(QString::fromLatin1(c.path));
        if (!c.names) {
            EXPECT_FALSE(names) << c.path;
        } else {
            // The assertion has to come first, because joining the names reads the optional's
            // content.
            ASSERT_TRUE(names) << c.path;
            EXPECT_EQ(names->join(QLatin1Char('|')).toStdString(), c.names) << c.path;
        }
    }
}

TEST_F(DriveCacheTest, WriteDeepReadStatAndList)
{
    // Nothing exists yet, not even the root.
    const Outcome written = cache.write(QStringLiteral("fund-1/bilder/a.jpg"), QStringLiteral("aGFsbG8="));
    // "aGFsbG8=" is "hallo", so the file must hold 5 bytes, the size that stat reports below. The
    // write also creates the root and both folders.
    ASSERT_TRUE(written.ok) << failureText(written);
    EXPECT_TRUE(written.value.isNull());
    EXPECT_EQ(fileContent(root() + QStringLiteral("/fund-1/bilder/a.jpg")), QByteArray("hallo"));

    EXPECT_EQ(cache.read(QStringLiteral("fund-1\\bilder\\a.jpg")).value.toString(), QStringLiteral("aGFsbG8="));
    EXPECT_EQ(cache.stat(QStringLiteral("./fund-1/bilder/a.jpg")).value.toObject(),
              (QJsonObject{{QStringLiteral("size"), 5}, {QStringLiteral("directory"), false}}));
    // The size is not compared here, because a folder's size depends on the file system.
    EXPECT_TRUE(cache.stat(QStringLiteral("fund-1")).value.toObject().value(QStringLiteral("directory")).toBool());

    // Replacing keeps one file with the new content.
    ASSERT_TRUE(cache.write(QStringLiteral("fund-1/bilder/a.jpg"), QStringLiteral("")).ok);
    // Empty content is valid and leaves a file of zero bytes, not a missing one.
    EXPECT_EQ(fileContent(root() + QStringLiteral("/fund-1/bilder/a.jpg")), QByteArray());
    // Hidden entries are included, so a temporary file left behind by the replacement would be
    // found too.
    EXPECT_EQ(QDir(root() + QStringLiteral("/fund-1/bilder"))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("a.jpg")});

    ASSERT_TRUE(cache.write(QStringLiteral("top.bin"), QStringLiteral("AAEC")).ok);
    // An empty path lists the root, and the listing is not recursive: "bilder" does not appear.
    const Outcome listed = cache.list(QString());
    ASSERT_TRUE(listed.ok) << failureText(listed);
    QStringList entries;
    for (const QJsonValue &entry : listed.value.toArray())
        entries << entry[QStringLiteral("name")].toString() + QLatin1Char('=')
                       + entry[QStringLiteral("type")].toString();
    // The file system gives entries in no fixed order, so they are sorted before comparing.
    entries.sort();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("fund-1=directory"), QStringLiteral("top.bin=file")}));
}

TEST_F(DriveCacheTest, InvalidBase64LeavesTheFoldersButNoFile)
{
    // The text has a valid length of 4, so it fails at the "$", counted from 0. The folders are
    // there afterwards, which shows that they are made before the content is decoded.
    const Outcome outcome = cache.write(QStringLiteral("x/y/z.bin"), QStringLiteral("a$=="));
    EXPECT_EQ(failureText(outcome), "Ungültige Base64-Daten: unerlaubtes Zeichen „$“ an Stelle 1.");
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("/x/y")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/x/y/z.bin")));
}

TEST_F(DriveCacheTest, RefusedPathsTouchNothing)
{
    // This file lies next to the cache root, exactly where "../secret.txt" would lead, so a path
    // that got through would read or change it.
    writeFile(temp.filePath(QStringLiteral("data/secret.txt")), "geheim");
    const QString escapes[] = {QStringLiteral("../secret.txt"), QStringLiteral("a/../../secret.txt"),
                               QStringLiteral("a/../b.txt"), QStringLiteral("/tmp/x"), QStringLiteral("C:\\x")};
    for (const QString &path : escapes) {
        // All six operations must give the same message. Even "a/../b.txt", which would end inside
        // the root, is refused.
        EXPECT_EQ(cache.read(path).value.toString(), kInvalid) << path.toStdString();
        EXPECT_EQ(cache.write(path, QStringLiteral("AAAA")).value.toString(), kInvalid);
        EXPECT_EQ(cache.stat(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.list(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.makeFolder(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.remove(path, true).value.toString(), kInvalid);
    }
    // Checks the disk after all attempts: the neighbour is unchanged, and no leading part of a
    // refused path, such as "a", was created on the way.
    EXPECT_EQ(fileContent(temp.filePath(QStringLiteral("data/secret.txt"))), QByteArray("geheim"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/a")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/b.txt")));
}

TEST_F(DriveCacheTest, MissingEntriesFailWithTheSystemTextAndCreateNothing)
{
    // All four calls run while this list is built, before the first check. The expected text is
    // the English system message for a missing entry.
    for (const Outcome &outcome : {cache.read(QStringLiteral("nix/da.jpg")), cache.stat(QStringLiteral("nix")),
                                   cache.remove(QStringLiteral("nix"), true), cache.list(QStringLiteral("nix"))}) {
        ASSERT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.value.toString().contains(QStringLiteral("No such file or directory")))
            << outcome.value.toString().toStdString();
    }
    EXPECT_TRUE(QFileInfo(root()).isDir()) << "the root itself is always created";
    // Reading "nix/da.jpg" must not create "nix": just writing and makeFolder make folders.
    EXPECT_TRUE(QDir(root()).isEmpty());
}

TEST_F(DriveCacheTest, FoldersAreMadeAndRemovedOnlyWhenAsked)
{
    // Creates a and b on the way. After the write below, b holds the empty folder c and one file,
    // which gives the removals something to tell apart.
    ASSERT_TRUE(cache.makeFolder(QStringLiteral("a/b/c")).ok);
    ASSERT_TRUE(cache.makeFolder(QStringLiteral("a/b/c")).ok) << "an existing folder is fine";
    ASSERT_TRUE(cache.write(QStringLiteral("a/b/file.txt"), QStringLiteral("eA==")).ok);
    EXPECT_FALSE(cache.makeFolder(QStringLiteral("a/b/file.txt")).ok) << "a file is not a folder";

    // "a" still holds "b", so without the recursive flag the call fails, and the file deep inside
    // must survive.
    const Outcome refused = cache.remove(QStringLiteral("a"), false);
    ASSERT_FALSE(refused.ok);
    EXPECT_TRUE(refused.value.toString().contains(QStringLiteral("Directory not empty"))) << failureText(refused);
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/a/b/file.txt")));

    ASSERT_TRUE(cache.remove(QStringLiteral("a/b/c"), false).ok) << "an empty folder goes without recursive";
    ASSERT_TRUE(cache.remove(QStringLiteral("a/b/file.txt"), false).ok);
    // The two removals above left b empty. Writing the file again gives the recursive removal a
    // tree with content.
    ASSERT_TRUE(cache.write(QStringLiteral("a/b/file.txt"), QStringLiteral("eA==")).ok);
    ASSERT_TRUE(cache.remove(QStringLiteral("a"), true).ok);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/a")));
}

TEST_F(DriveCacheTest, LinksNeverLeadOutOfTheCache)
{
    writeFile(outside() + QStringLiteral("/secret.txt"), "geheim");
    // The links are placed straight into the root, so it must exist first; an empty path creates
    // just that.
    ASSERT_TRUE(cache.makeFolder(QString()).ok);
    ASSERT_EQ(::symlink(outside().toUtf8().constData(), (root() + QStringLiteral("/folder-link")).toUtf8().constData()),
              0);
    const QByteArray fileTarget = (outside() + QStringLiteral("/secret.txt")).toUtf8();
    ASSERT_EQ(::symlink(fileTarget.constData(), (root() + QStringLiteral("/file-link")).toUtf8().constData()), 0);

    // Through a linked folder: refused like "..".
    for (const QString &path : {QStringLiteral("folder-link/secret.txt"), QStringLiteral("folder-link/new/x.txt")}) {
        // The second path names nothing that exists, so write and makeFolder would have to create
        // it in the outside folder. They must refuse instead of following the link.
        EXPECT_EQ(cache.read(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.write(path, QStringLiteral("AAAA")).value.toString(), kInvalid);
        EXPECT_EQ(cache.stat(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.makeFolder(path).value.toString(), kInvalid);
        EXPECT_EQ(cache.remove(path, true).value.toString(), kInvalid);
    }
    // A link as the last name is never followed for reading, writing or listing...
    EXPECT_EQ(cache.read(QStringLiteral("file-link")).value.toString(), kInvalid);
    EXPECT_EQ(cache.write(QStringLiteral("file-link"), QStringLiteral("AAAA")).value.toString(), kInvalid);
    EXPECT_EQ(cache.list(QStringLiteral("folder-link")).value.toString(), kInvalid);
    // ...but it is listed and stat'ed as a link, and removed as one.
    QStringList entries;
    for (const QJsonValue &entry : cache.list(QString()).value.toArray())
        entries << entry[QStringLiteral("name")].toString() + QLatin1Char('=')
                       + entry[QStringLiteral("type")].toString();
    entries.sort();
    // Both links are listed as "file", even the one whose target is a folder, because the entry is
    // judged without following it.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("file-link=file"), QStringLiteral("folder-link=file")}));
    // The size of a symbolic link is the length of its target path in bytes, hence the UTF-8
    // length and not the number of characters.
    EXPECT_EQ(cache.stat(QStringLiteral("folder-link")).value.toObject(),
              (QJsonObject{{QStringLiteral("size"), double(outside().toUtf8().size())},
                           {QStringLiteral("directory"), false}}));
    ASSERT_TRUE(cache.remove(QStringLiteral("file-link"), false).ok);

    // A recursive remove deletes links inside the folder, not what they point to.
    ASSERT_TRUE(cache.makeFolder(QStringLiteral("sub")).ok);
    // Puts a link to the outside folder into an ordinary one, so the recursive removal meets it
    // while clearing "sub".
    ASSERT_EQ(
        ::symlink(outside().toUtf8().constData(), (root() + QStringLiteral("/sub/inner-link")).toUtf8().constData()),
        0);
    ASSERT_TRUE(cache.remove(QStringLiteral("sub"), true).ok);
    ASSERT_TRUE(cache.remove(QStringLiteral("folder-link"), true).ok);
    // The outside file was reachable through both removed folder links and was the target of the
    // removed file link. Its content shows that just the links went.
    EXPECT_EQ(fileContent(outside() + QStringLiteral("/secret.txt")), QByteArray("geheim"));
}

TEST_F(DriveCacheTest, NamesThatAreNotUnicodeAreListedWithReplacementCharacters)
{
    ASSERT_TRUE(cache.makeFolder(QString()).ok);
    // The byte 0xff never occurs in valid UTF-8, but Linux file systems usually accept it in a
    // name.
    const QByteArray name = root().toUtf8() + "/bild-\xff.jpg";
    // Opened with the raw bytes, since a QString could not carry this name unchanged.
    FILE *file = std::fopen(name.constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const QJsonArray entries = cache.list(QString()).value.toArray();
    ASSERT_EQ(entries.size(), 1);
    // The one invalid byte becomes one replacement character, and the entry is neither skipped nor
    // cut short.
    EXPECT_EQ(entries.at(0)[QStringLiteral("name")].toString(), QStringLiteral("bild-\uFFFD.jpg"));
}
