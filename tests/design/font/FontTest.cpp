/*
 * Tests the font catalogue and loading. It covers FontType's exact face names, families and
 * web-font markup; how FontData picks a face and falls back; how cssFontWeight reads a weight from
 * the last piece of a name; and how FontLoader matches bundle files to faces, printing one line
 * per file it registers. It also covers how FontTables reads the name and OS/2 tables of a whole
 * or truncated file. Registration lasts for the process, so registrationOutput registers the app
 * faces once, and tests that draw or measure call it first.
 */
#include "design/bundle/DesignBundle.h"
#include "design/font/CssFontWeight.h"
#include "design/font/FontData.h"
#include "design/font/FontLoader.h"
#include "design/font/FontTables.h"
#include "design/font/FontType.h"
#include "tests/design/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kx::design;

namespace {

// The four faces the app registers, in the order their registration lines are expected to print.
const QList<FontType> appFaces = { FontType::pretendardBold, FontType::pretendardSemiBold, FontType::pretendardMedium,
    FontType::pretendardRegular };

// Registration lasts for the process: the faces are registered once and the output kept for the tests.
const std::string &registrationOutput()
{
    // A function-local static, so registration and its captured stdout happen only on the first
    // call, whichever test makes it; later calls return the same text.
    static const std::string output = [] {
        testing::internal::CaptureStdout();
        FontLoader::loadModuleFont(appFaces);
        return testing::internal::GetCapturedStdout();
    }();
    return output;
}

} // namespace

// FontType has 18 cases, checked at both ends and at index 8, and every raw value must map back to
// its case. Matching is exact: a different letter case, a trailing space, a bare family name or an
// empty string names no face.
TEST(FontTypeTest, RawValuesAreExactPostScriptNames)
{
    const auto &all = FontType::allCases();
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front().rawValue(), "NotoSansKR-Bold");
    EXPECT_EQ(all[8].rawValue(), "Pretendard-Light");
    EXPECT_EQ(all.back().rawValue(), "SUITE-Regular");
    for (const auto type : all)
        EXPECT_EQ(FontType::fromRawValue(type.rawValue()), type) << type.rawValue().toStdString();

    const struct {
        const char *raw;
        bool known;
    } cases[] = { { "pretendard-bold", false }, { "Pretendard-Bold ", false }, { "SUIT", false }, { "", false },
        { "SUIT-ExtraBold", true } };
    for (const auto &c : cases)
        EXPECT_EQ(FontType::fromRawValue(QString::fromLatin1(c.raw)).has_value(), c.known) << c.raw;
}

// The family name comes from the face, and web-font markup is shared by a family: two faces of one
// family return identical markup, while SUIT and SUITE point at different stylesheets.
TEST(FontTypeTest, FamilyAndWebFontMarkupFollowTheFamily)
{
    EXPECT_EQ(FontType(FontType::notoSansMedium).familiyName(), "Noto Sans KR");
    EXPECT_EQ(FontType(FontType::suiteBold).familiyName(), "SUITE");
    EXPECT_EQ(FontType(FontType::suitBold).familiyName(), "SUIT");

    const QString noto = FontType(FontType::notoSansBold).webFontURL();
    // The markup for that family is three link elements, one per line of text.
    EXPECT_EQ(noto.count(QStringLiteral("<link")), 3);
    EXPECT_EQ(noto.split(QLatin1Char('\n')).size(), 3);
    EXPECT_TRUE(noto.contains("crossorigin"));
    EXPECT_TRUE(noto.contains("Noto+Sans+KR:wght@100..900&display=swap"));

    const QString pretendard = FontType(FontType::pretendardLight).webFontURL();
    EXPECT_TRUE(pretendard.startsWith("<link rel=\"stylesheet\" as=\"style\" crossorigin"));
    EXPECT_TRUE(pretendard.endsWith("/>"));
    EXPECT_TRUE(pretendard.contains("1.3.9"));
    EXPECT_EQ(FontType(FontType::pretendardBold).webFontURL(), pretendard);

    EXPECT_TRUE(FontType(FontType::suitRegular).webFontURL().contains("SUIT.css"));
    EXPECT_TRUE(FontType(FontType::suiteRegular).webFontURL().contains("SUITE.css"));
}

// A name in the catalogue gives its face. Any other name gives notoSansRegular, including one
// differing only in letter case and the interface name .SFUI-Regular. Size, line height and
// kerning are kept as given.
TEST(FontDataTest, ConstructorPicksTheCatalogueFaceOrNotoSansRegular)
{
    const struct {
        const char *name;
        FontType expected;
    } cases[] = {
        { "Pretendard-Light", FontType::pretendardLight },
        { "SUITE-Medium", FontType::suiteMedium },
        { "Helvetica", FontType::notoSansRegular },
        { "pretendard-light", FontType::notoSansRegular },
        { ".SFUI-Regular", FontType::notoSansRegular },
    };
    for (const auto &c : cases) {
        const FontData data(QString::fromLatin1(c.name), 14, 22, -0.5);
        EXPECT_EQ(data.fontType, c.expected) << c.name;
        EXPECT_EQ(data.size, 14);
        EXPECT_EQ(data.lineHeight, 22);
        EXPECT_EQ(data.kerning, -0.5);
    }
    // system() keeps size, line height and kerning but switches the name to .SFUI-Regular.
    const FontData system = FontData("Pretendard-Bold", 16, 24, -0.5).system();
    EXPECT_EQ(system, FontData(".SFUI-Regular", 16, 24, -0.5));
}

// The weight comes from the text after the last hyphen: SemiBold or DemiBold gives 600, ExtraBold
// or Heavy gives 800, and a lower-case extralight still gives 200. No hyphen, an empty name, an
// empty last piece as in "Bold-", or an unlisted word such as UltraLight gives 400.
TEST(CssFontWeightTest, LastPieceOfTheNameGivesTheWeight)
{
    const struct {
        const char *name;
        const char *weight;
    } cases[] = {
        { "Pretendard-SemiBold", "600" },
        { "SUIT-ExtraBold", "800" },
        { ".SFUI-Regular", "400" },
        { "Pretendard", "400" },
        { "NotoSansKR-Bold", "700" },
        { "X-UltraLight", "400" },
        { "X-Thin", "100" },
        { "X-extralight", "200" },
        { "X-Light", "300" },
        { "X-Normal", "400" },
        { "X-Medium", "500" },
        { "X-DemiBold", "600" },
        { "X-Heavy", "800" },
        { "X-Black", "900" },
        { "", "400" },
        { "Bold-", "400" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(cssFontWeight(QString::fromLatin1(c.name)), c.weight) << c.name;
}

// The first file in list order whose file name contains the face's raw name wins, so
// Pretendard-Medium-Web.ttf is taken before Pretendard-Medium.ttf. Pretendard-SemiBold.ttf does
// not contain "Pretendard-Bold", so it is not taken for Bold. Directory names are ignored, the
// match is case-sensitive, and SUITE-Bold.ttf does not contain "SUIT-Bold".
TEST(FontLoaderTest, FaceMatchesTheFirstFileWhoseNameHoldsItsPostScriptName)
{
    const struct {
        FontType face;
        QStringList files;
        const char *expected; // nullptr: no file
    } cases[] = {
        { FontType::pretendardBold, { "/b/Pretendard-SemiBold.ttf", "/b/Pretendard-Bold.ttf" },
            "/b/Pretendard-Bold.ttf" },
        { FontType::pretendardSemiBold, { "/b/Pretendard-SemiBold.ttf", "/b/Pretendard-Bold.ttf" },
            "/b/Pretendard-SemiBold.ttf" },
        { FontType::suitBold, { "/b/SUITE-Bold.ttf" }, nullptr },
        { FontType::pretendardMedium, { "/b/Pretendard-Medium-Web.ttf", "/b/Pretendard-Medium.ttf" },
            "/b/Pretendard-Medium-Web.ttf" },
        { FontType::pretendardBold, { "/Pretendard-Bold/other.ttf" }, nullptr }, // only the file name counts
        { FontType::pretendardBold, { "/b/pretendard-bold.ttf" }, nullptr },
        { FontType::pretendardBold, {}, nullptr },
    };
    for (const auto &c : cases) {
        const auto file = FontLoader::fileForFace(c.face, c.files);
        if (c.expected)
            EXPECT_EQ(file, QString::fromLatin1(c.expected)) << c.face.rawValue().toStdString();
        else
            EXPECT_FALSE(file) << c.face.rawValue().toStdString();
    }
}

// An empty request neither registers anything nor prints anything.
TEST(FontLoaderTest, EmptyListRegistersNothingAndPrintsNothing)
{
    testing::internal::CaptureStdout();
    FontLoader::loadModuleFont(QList<FontType> {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The bundle must ship exactly four font files plus the licence text. Registering the app faces
// prints one line per file in request order, after which each face name resolves to the Pretendard
// family.
TEST(FontLoaderTest, ShippedFacesRegisterFromTheBundleInRequestOrder)
{
    const QStringList shipped = DesignBundle::pathsForResources(DesignBundle::designModule(), "ttf");
    ASSERT_EQ(shipped.size(), 4) << "the design bundle carries no Pretendard faces; run tools/install-deps.sh";
    EXPECT_TRUE(QFileInfo::exists(DesignBundle::designModule() + "/Pretendard-OFL.txt"));

    EXPECT_EQ(registrationOutput(),
        "[Design] registered Pretendard-Bold.ttf\n"
        "[Design] registered Pretendard-SemiBold.ttf\n"
        "[Design] registered Pretendard-Medium.ttf\n"
        "[Design] registered Pretendard-Regular.ttf\n");
    for (const auto face : appFaces) {
        const auto registered = FontLoader::registeredFace(face.rawValue());
        ASSERT_TRUE(registered) << face.rawValue().toStdString();
        EXPECT_EQ(registered->family, "Pretendard");
    }
}

// For each registered face, FontData builds a 14-pixel font whose raw font reports the requested
// name. FontData's height equals ascent + descent + leading from Qt's metrics for that font.
TEST(FontLoaderTest, EachRegisteredNameDrawsWithItsOwnFace)
{
    registrationOutput();
    for (const auto face : appFaces) {
        const FontData data(face.rawValue(), 14, 22, -0.5);
        const QFont font = data.font();
        EXPECT_EQ(font.pixelSize(), 14);
        EXPECT_EQ(FontLoader::postScriptName(QRawFont::fromFont(font)), face.rawValue());
        const QFontMetricsF metrics(font);
        EXPECT_DOUBLE_EQ(data.height(), metrics.ascent() + metrics.descent() + metrics.leading());
        EXPECT_GT(data.height(), 14);
        EXPECT_TRUE(data.isSupportBullet());
    }
}

// Pretendard-Bold is already registered, so registering its file again prints one failure line.
// suitBold has no shipped file and prints nothing, giving exactly one line in all. The first
// registration still works, as the font still resolves to Pretendard-Bold.
TEST(FontLoaderTest, RegisteringAFileTwiceFailsAndKeepsTheFaceUsable)
{
    registrationOutput();
    testing::internal::CaptureStdout();
    FontLoader::loadModuleFont(QList<FontType> { FontType::pretendardBold, FontType::suitBold });
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 can only match at the start, so a result of 0 means the output begins
    // with the failure prefix.
    EXPECT_EQ(out.rfind("[Design] unable to register font: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "no line for a face without a file: " << out;
    EXPECT_EQ(FontLoader::postScriptName(QRawFont::fromFont(FontData("Pretendard-Bold", 14, 20, 0).font())),
        "Pretendard-Bold");
}

// A missing file prints the failure line and leaves its face unregistered.
TEST(FontLoaderTest, UnreadableFileReportsFailure)
{
    testing::internal::CaptureStdout();
    FontLoader::loadFont("/nonexistent/Pretendard-Thin.ttf");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[Design] unable to register font: ", 0), 0u) << out;
    EXPECT_FALSE(FontLoader::registeredFace("Pretendard-Thin"));
}

// SUIT-Bold is in the catalogue but is never registered here, so its font is neither that face nor
// Pretendard. Its height falls back to the size, 14, and bullets are reported unsupported.
TEST(FontDataTest, FaceThatCannotBeMadeFallsBack)
{
    registrationOutput();
    const FontData missing("SUIT-Bold", 14, 22, -0.5);
    EXPECT_EQ(missing.height(), 14);
    EXPECT_FALSE(missing.isSupportBullet());
    const QFont font = missing.font();
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_NE(FontLoader::postScriptName(QRawFont::fromFont(font)), "SUIT-Bold");
    EXPECT_NE(QFontInfo(font).family(), "Pretendard");

    // The interface face always resolves to something real.
    EXPECT_GT(FontData(".SFUI-Regular", 14, 22, 0).height(), 0);
}

// Each case copies shipped files into a fresh temporary bundle under new names, then registers the
// requested faces from it. Files are matched by name, not content, so SUITE-Bold.ttf is not taken
// for suitBold. An .otf file is not loaded, and lines follow request order: SemiBold before Bold
// here.
TEST(FontLoaderTest, BundleFilesAreMatchedByNameAndRegisteredInRequestOrder)
{
    registrationOutput();
    const QString shipped = DesignBundle::designModule();
    const struct {
        const char *name;
        QList<std::pair<const char *, const char *>> files; // bundle file name, shipped face it copies
        QList<FontType> faces;
        std::string expected;
    } cases[] = {
        { "no font files", {}, { FontType::pretendardBold }, "" },
        { "web-named file and a near miss",
            { { "Pretendard-Medium-Web.ttf", "Pretendard-Medium.ttf" },
                { "SUITE-Bold.ttf", "Pretendard-Regular.ttf" } },
            { FontType::suitBold, FontType::pretendardMedium }, "[Design] registered Pretendard-Medium-Web.ttf\n" },
        { "request order, not file order",
            { { "Pretendard-Bold.ttf", "Pretendard-Bold.ttf" },
                { "Pretendard-SemiBold.ttf", "Pretendard-SemiBold.ttf" } },
            { FontType::pretendardSemiBold, FontType::pretendardBold },
            "[Design] registered Pretendard-SemiBold.ttf\n[Design] registered Pretendard-Bold.ttf\n" },
        { "other files are not fonts", { { "Pretendard-Light.otf", "Pretendard-Regular.ttf" } },
            { FontType::pretendardLight }, "" },
    };
    // Registered files stay in use for the rest of the process: the bundles outlive the test.
    static std::vector<std::unique_ptr<QTemporaryDir>> bundles;
    for (const auto &c : cases) {
        const auto &bundle = *bundles.emplace_back(std::make_unique<QTemporaryDir>());
        for (const auto &[name, source] : c.files)
            ASSERT_TRUE(QFile::copy(shipped + "/" + source, bundle.filePath(name))) << c.name;
        testing::internal::CaptureStdout();
        // Loads from the temporary bundle given as the path instead of the shipped design module.
        FontLoader::loadModuleFont(c.faces, bundle.path());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.name;
    }
}

// For each shipped face, the name table gives the PostScript name, equal to the file's base name,
// and the family Pretendard. The OS/2 table gives the weight class and a flag that is not italic.
// The name must also match what Qt reports for the file loaded as a raw font.
TEST(FontTablesTest, NameAndWeightComeFromTheShippedFilesTables)
{
    const struct {
        const char *file;
        int weight;
    } cases[] = {
        { .file = "Pretendard-Bold.ttf", .weight = 700 },
        { .file = "Pretendard-SemiBold.ttf", .weight = 600 },
        { .file = "Pretendard-Medium.ttf", .weight = 500 },
        { .file = "Pretendard-Regular.ttf", .weight = 400 },
    };
    for (const auto &c : cases) {
        const QString path = DesignBundle::designModule() + '/' + c.file;
        const auto tables = FontTables::read(path, { "name", "OS/2" });
        ASSERT_EQ(tables.size(), 2) << c.file;
        EXPECT_EQ(FontTables::postScriptName(tables.value("name")), QFileInfo(path).completeBaseName()) << c.file;
        EXPECT_EQ(FontTables::familyName(tables.value("name")), "Pretendard") << c.file;
        EXPECT_EQ(FontTables::weightClass(tables.value("OS/2"), -1), c.weight) << c.file;
        EXPECT_FALSE(FontTables::isItalic(tables.value("OS/2"))) << c.file;
        // The same name as the face Qt itself loads from the file.
        EXPECT_EQ(FontTables::postScriptName(tables.value("name")), FontLoader::postScriptName(QRawFont(path, 12)))
            << c.file;
    }
}

// Cuts the shipped file to a given number of bytes and expects only tables lying wholly inside the
// cut to be read. At 0, 8 or 100 bytes nothing is read; at 1024 × 1024 bytes only OS/2 is read;
// all but the last byte gives both. A missing name table gives an empty PostScript name, and a
// missing file gives no tables.
TEST(FontTablesTest, ATruncatedFileGivesOnlyTheTablesItHoldsWhole)
{
    QFile shipped(DesignBundle::designModule() + "/Pretendard-Bold.ttf");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray whole = shipped.readAll();
    // The face keeps "OS/2" near its start and "name" past its glyphs.
    const struct {
        const char *name;
        qsizetype length;
        QStringList expected; // tags read
    } cases[] = {
        { .name = "empty", .length = 0, .expected = {} },
        { .name = "cut in the header", .length = 8, .expected = {} },
        { .name = "cut in the table directory", .length = 100, .expected = {} },
        { .name = "cut in the glyphs", .length = 1024 * 1024, .expected = { "OS/2" } },
        { .name = "cut one byte short", .length = whole.size() - 1, .expected = { "OS/2", "name" } },
    };
    // One temporary path serves every case; Truncate rewrites the file from the start each time.
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath("cut.ttf");
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.write(whole.left(c.length));
        cut.close();
        const auto tables = FontTables::read(path, { "name", "OS/2" });
        QStringList read;
        // The tags are collected and sorted so the comparison does not depend on the map's order;
        // "OS/2" sorts before "name" because upper-case letters come first.
        for (const auto &tag : tables.keys())
            read << QString::fromLatin1(tag);
        read.sort();
        EXPECT_EQ(read, c.expected) << c.name;
        if (!tables.contains("name"))
            EXPECT_EQ(FontTables::postScriptName(tables.value("name")), "") << c.name;
    }
    EXPECT_TRUE(FontTables::read("/nonexistent/Pretendard-Bold.ttf", { "name" }).isEmpty());
}
