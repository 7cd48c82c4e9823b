/*
 * Checks which links below a chosen folder's Quarnel directory are reported as leading outside,
 * and which granted folder a bare name stands for. The first test builds real directory layouts
 * and calls linksLeadingOutside on each. The second goes through deviceFolderLinks, which finds
 * the folder by its last path name among the remembered grants before it looks for links.
 */
#include "commands/device_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

namespace {

void makeFolder(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path));
}

void link(const QString &target, const QString &linkPath)
{
    ASSERT_TRUE(QFile::link(target, linkPath)) << linkPath.toStdString();
}

}  // namespace

// Which entries below Quarnel/ lead out of the chosen folder: each case builds one layout.
TEST(DeviceFolderLinks, FindsEveryLinkLeadingOutsideAndNoOther)
{
    // build receives the chosen folder and a second folder beside it, both already created and
    // empty. The expected paths are relative to the chosen folder.
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder, const QString &outside)> build;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"plain folders and files",
         [](const QString &f, const QString &) {
             makeFolder(f + "/Quarnel/fund-images");
             QFile file(f + "/Quarnel/data-manifest.json");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         {}},
        {"picture folder linked outside",
         [](const QString &f, const QString &o) {
             makeFolder(f + "/Quarnel");
             // Just the link itself is expected in the answer, with no entry for anything behind
             // it.
             link(o, f + "/Quarnel/fund-images");
         },
         {"Quarnel/fund-images"}},
        {"the Quarnel folder itself linked outside",
         [](const QString &f, const QString &o) { link(o, f + "/Quarnel"); },
         {"Quarnel"}},
        {"a file deep down linked outside",
         [](const QString &f, const QString &o) {
             makeFolder(f + "/Quarnel/data/funds");
             link(o + "/secret.json", f + "/Quarnel/data/funds/funds-x.json");
         },
         {"Quarnel/data/funds/funds-x.json"}},
        {"a link that stays inside",
         [](const QString &f, const QString &) {
             makeFolder(f + "/Quarnel/data");
             makeFolder(f + "/Bilder");
             // Leaving Quarnel/ is allowed as long as the target stays in the chosen folder:
             // "Bilder" lies beside Quarnel but still inside.
             link(f + "/Bilder", f + "/Quarnel/coin-images");
         },
         {}},
        {"a dangling link",
         [](const QString &f, const QString &) {
             makeFolder(f + "/Quarnel");
             // The target would lie inside the folder, yet a link that cannot be resolved is
             // reported like one leading outside.
             link(f + "/gibt-es-nicht", f + "/Quarnel/fund-images");
         },
         {"Quarnel/fund-images"}},
        {"a link into a sibling whose name starts alike",
         [](const QString &f, const QString &) {
             makeFolder(f + "/Quarnel");
             makeFolder(f + "-zwilling");
             // "Funde-zwilling" begins with "Funde", so comparing paths as plain text without a
             // separator would wrongly take it for inside.
             link(f + "-zwilling", f + "/Quarnel/fund-images");
         },
         {"Quarnel/fund-images"}},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh directory, so links from one layout cannot show up in the next.
        QTemporaryDir temp;
        const QString folder = temp.filePath("Funde");
        const QString outside = temp.filePath("Anderswo");
        makeFolder(folder);
        makeFolder(outside);
        c.build(folder, outside);
        EXPECT_EQ(linksLeadingOutside(folder), c.expected) << c.name;
    }
}

TEST(DeviceFolderLinks, AnswersForTheNewestGrantedFolderOfThatName)
{
    QTemporaryDir temp;
    const FolderGrants grants(temp.filePath("data"));
    makeFolder(temp.filePath("data"));
    makeFolder(temp.filePath("a/Funde/Quarnel"));
    makeFolder(temp.filePath("b/Funde/Quarnel"));
    // Only b/Funde contains a link, so the answer reveals which of the two folders was examined.
    link(temp.filePath("a"), temp.filePath("b/Funde/Quarnel/fund-images"));

    // The answer has two parts: "checked" says whether a grant of that name was found, "outside"
    // lists the links. An empty list means nothing unless "checked" is true.
    const auto answer = [&](const QString &name) { return deviceFolderLinks(grants, name).value.toObject(); };
    EXPECT_FALSE(answer("Funde").value("checked").toBool()) << "nothing granted yet";

    grants.remember(temp.filePath("b/Funde"));
    grants.remember(temp.filePath("a/Funde"));
    EXPECT_TRUE(answer("Funde").value("checked").toBool());
    EXPECT_TRUE(answer("Funde").value("outside").toArray().isEmpty()) << "a/Funde is the newer grant";

    // Remembering a known folder again makes it the newest, so the answer switches back to b/Funde
    // and its link.
    grants.remember(temp.filePath("b/Funde"));
    EXPECT_EQ(answer("Funde").value("outside").toArray(), QJsonArray{"Quarnel/fund-images"});
    EXPECT_FALSE(answer("Andere").value("checked").toBool());
}
