/*
 * Checks how DesignBundle finds the Brenvalo_Design.bundle directory. `find` takes an ordered list
 * of optional directories and returns the bundle path under the first one that holds a bundle
 * directory. `candidateLocations` builds that list from a program directory and an optional
 * resource directory, and `designModule` keeps the result for the running executable.
 * `pathsForResources` lists a bundle's files by extension, and `findOrStop` ends the process when
 * no candidate holds the bundle. Each test builds its own tree under a temporary directory that is
 * removed when the test ends.
 */
#include "design/bundle/DesignBundle.h"

#include "tests/design/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// `dir` creates a directory under the temporary root, with a bundle directory inside when
// `withBundle` is set, and returns the outer directory, not the bundle.
struct Locations {
    QTemporaryDir root;
    QString dir(const QString &name, bool withBundle)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(withBundle ? path + "/Brenvalo_Design.bundle" : path);
        return path;
    }
};

} // namespace

TEST(DesignBundleTest, FirstCandidateHoldingTheBundleWins)
{
    Locations loc;
    const QString resources = loc.dir("resources", true);
    const QString library = loc.dir("library", true);
    const QString app = loc.dir("app", true);
    const QString empty = loc.dir("empty", false);
    // A plain file with the bundle's name, so `find` must check for a directory, not just a name.
    QFile plain(loc.dir("plain", false) + "/Brenvalo_Design.bundle"); // a file, not a bundle
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString plainDir = loc.root.filePath("plain");

    // Absent (nullopt) entries are skipped; a list with no match, or an empty list, gives nullopt.
    const struct {
        const char *name;
        QList<std::optional<QString>> candidates;
        std::optional<QString> expected;
    } cases[] = {
        { "resources before library", { resources, library, app }, resources + "/Brenvalo_Design.bundle" },
        { "absent resource directory skipped", { std::nullopt, library, app }, library + "/Brenvalo_Design.bundle" },
        { "miss then main directory", { empty, std::nullopt, app }, app + "/Brenvalo_Design.bundle" },
        { "a file is not a bundle", { plainDir, app }, app + "/Brenvalo_Design.bundle" },
        { "nowhere", { empty, std::nullopt, plainDir }, std::nullopt },
        { "no candidates", {}, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesignBundle::find(c.candidates), c.expected) << c.name;
}

TEST(DesignBundleTest, ShippedBundleIsFoundBesideTheExecutable)
{
    EXPECT_EQ(DesignBundle::designModule(),
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/Brenvalo_Design.bundle"));
    // Both calls return the same object, so the location is worked out once and kept.
    EXPECT_EQ(&DesignBundle::designModule(), &DesignBundle::designModule());
}

TEST(DesignBundleTest, InstalledProgramFindsTheBundleUnderItsPrefix)
{
    // An install moved to another prefix: <prefix>/bin/KELDRIX and <prefix>/share/keldrix/.
    Locations loc;
    // Only the sibling share/keldrix directory holds a bundle; the list built from `bin` must
    // reach it. Both sides are compared after `cleanPath`.
    const QString bin = loc.dir("moved/bin", false);
    const QString data = loc.dir("moved/share/keldrix", true);
    EXPECT_EQ(DesignBundle::find(DesignBundle::candidateLocations(bin, std::nullopt)),
        QDir::cleanPath(data + "/Brenvalo_Design.bundle"));
    // A bundle beside the executable wins over the installed one.
    loc.dir("moved/bin", true);
    EXPECT_EQ(DesignBundle::find(DesignBundle::candidateLocations(bin, std::nullopt)),
        QDir::cleanPath(bin + "/Brenvalo_Design.bundle"));
}

TEST(DesignBundleTest, ResourcesAreListedByExtensionAtTheTopLevelOnly)
{
    Locations loc;
    const QString bundle = loc.dir("b", true) + "/Brenvalo_Design.bundle";
    // Only the two top-level .ttf files are listed, in name order: C.otf has another extension and
    // D.ttf sits in a subdirectory.
    for (const char *name : { "B.ttf", "A.ttf", "C.otf", "sub/D.ttf" }) {
        QDir().mkpath(QFileInfo(bundle + "/" + name).absolutePath());
        QFile f(bundle + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DesignBundle::pathsForResources(bundle, "ttf"), (QStringList { bundle + "/A.ttf", bundle + "/B.ttf" }));
}

TEST(DesignBundleDeathTest, MissingBundleStopsTheProcess)
{
    // The threadsafe style runs the death test in a freshly started process rather than a fork of
    // this one, as gtest advises when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DesignBundle::findOrStop({ std::nullopt, QString("/nonexistent") }),
        "unable to find bundle named Brenvalo_Design");
}
