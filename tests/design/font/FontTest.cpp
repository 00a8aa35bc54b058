#include "design/bundle/DesignBundle.h"
#include "design/font/CssFontWeight.h"
#include "design/font/FontData.h"
#include "design/font/FontLoader.h"
#include "design/font/FontType.h"
#include "tests/design/support/QtPrinters.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace kx::design;

namespace {

const QList<FontType> appFaces = {FontType::pretendardBold, FontType::pretendardSemiBold, FontType::pretendardMedium,
                                  FontType::pretendardRegular};

// Registration lasts for the process: the faces are registered once and the output kept for the tests.
const std::string &registrationOutput()
{
    static const std::string output = [] {
        testing::internal::CaptureStdout();
        FontLoader::loadModuleFont(appFaces);
        return testing::internal::GetCapturedStdout();
    }();
    return output;
}

} // namespace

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
    } cases[] = {{"pretendard-bold", false}, {"Pretendard-Bold ", false}, {"SUIT", false}, {"", false},
                 {"SUIT-ExtraBold", true}};
    for (const auto &c : cases)
        EXPECT_EQ(FontType::fromRawValue(QString::fromLatin1(c.raw)).has_value(), c.known) << c.raw;
}

TEST(FontTypeTest, FamilyAndWebFontMarkupFollowTheFamily)
{
    EXPECT_EQ(FontType(FontType::notoSansMedium).familiyName(), "Noto Sans KR");
    EXPECT_EQ(FontType(FontType::suiteBold).familiyName(), "SUITE");
    EXPECT_EQ(FontType(FontType::suitBold).familiyName(), "SUIT");

    const QString noto = FontType(FontType::notoSansBold).webFontURL();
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

TEST(FontDataTest, ConstructorPicksTheCatalogueFaceOrNotoSansRegular)
{
    const struct {
        const char *name;
        FontType expected;
    } cases[] = {
        {"Pretendard-Light", FontType::pretendardLight},
        {"SUITE-Medium", FontType::suiteMedium},
        {"Helvetica", FontType::notoSansRegular},
        {"pretendard-light", FontType::notoSansRegular},
        {".SFUI-Regular", FontType::notoSansRegular},
    };
    for (const auto &c : cases) {
        const FontData data(QString::fromLatin1(c.name), 14, 22, -0.5);
        EXPECT_EQ(data.fontType, c.expected) << c.name;
        EXPECT_EQ(data.size, 14);
        EXPECT_EQ(data.lineHeight, 22);
        EXPECT_EQ(data.kerning, -0.5);
    }
    const FontData system = FontData("Pretendard-Bold", 16, 24, -0.5).system();
    EXPECT_EQ(system, FontData(".SFUI-Regular", 16, 24, -0.5));
}

TEST(CssFontWeightTest, LastPieceOfTheNameGivesTheWeight)
{
    const struct {
        const char *name;
        const char *weight;
    } cases[] = {
        {"Pretendard-SemiBold", "600"}, {"SUIT-ExtraBold", "800"}, {".SFUI-Regular", "400"},
        {"Pretendard", "400"},          {"NotoSansKR-Bold", "700"}, {"X-UltraLight", "400"},
        {"X-Thin", "100"},              {"X-extralight", "200"},   {"X-Light", "300"},
        {"X-Normal", "400"},            {"X-Medium", "500"},       {"X-DemiBold", "600"},
        {"X-Heavy", "800"},             {"X-Black", "900"},        {"", "400"},
        {"Bold-", "400"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cssFontWeight(QString::fromLatin1(c.name)), c.weight) << c.name;
}

TEST(FontLoaderTest, FaceMatchesTheFirstFileWhoseNameHoldsItsPostScriptName)
{
    const struct {
        FontType face;
        QStringList files;
        const char *expected; // nullptr: no file
    } cases[] = {
        {FontType::pretendardBold, {"/b/Pretendard-SemiBold.ttf", "/b/Pretendard-Bold.ttf"}, "/b/Pretendard-Bold.ttf"},
        {FontType::pretendardSemiBold,
         {"/b/Pretendard-SemiBold.ttf", "/b/Pretendard-Bold.ttf"},
         "/b/Pretendard-SemiBold.ttf"},
        {FontType::suitBold, {"/b/SUITE-Bold.ttf"}, nullptr},
        {FontType::pretendardMedium, {"/b/Pretendard-Medium-Web.ttf", "/b/Pretendard-Medium.ttf"},
         "/b/Pretendard-Medium-Web.ttf"},
        {FontType::pretendardBold, {"/Pretendard-Bold/other.ttf"}, nullptr}, // only the file name counts
        {FontType::pretendardBold, {"/b/pretendard-bold.ttf"}, nullptr},
        {FontType::pretendardBold, {}, nullptr},
    };
    for (const auto &c : cases) {
        const auto file = FontLoader::fileForFace(c.face, c.files);
        if (c.expected)
            EXPECT_EQ(file, QString::fromLatin1(c.expected)) << c.face.rawValue().toStdString();
        else
            EXPECT_FALSE(file) << c.face.rawValue().toStdString();
    }
}

TEST(FontLoaderTest, EmptyListRegistersNothingAndPrintsNothing)
{
    testing::internal::CaptureStdout();
    FontLoader::loadModuleFont(QList<FontType> {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(FontLoaderTest, ShippedFacesRegisterFromTheBundleInRequestOrder)
{
    const QStringList shipped = DesignBundle::pathsForResources(DesignBundle::designModule(), "ttf");
    ASSERT_EQ(shipped.size(), 4) << "the design bundle carries no Pretendard faces; run tools/install-deps.sh";
    EXPECT_TRUE(QFileInfo::exists(DesignBundle::designModule() + "/Pretendard-OFL.txt"));

    EXPECT_EQ(registrationOutput(), "[Design] registered Pretendard-Bold.ttf\n"
                                    "[Design] registered Pretendard-SemiBold.ttf\n"
                                    "[Design] registered Pretendard-Medium.ttf\n"
                                    "[Design] registered Pretendard-Regular.ttf\n");
    for (const auto face : appFaces) {
        const auto registered = FontLoader::registeredFace(face.rawValue());
        ASSERT_TRUE(registered) << face.rawValue().toStdString();
        EXPECT_EQ(registered->family, "Pretendard");
    }
}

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

TEST(FontLoaderTest, RegisteringAFileTwiceFailsAndKeepsTheFaceUsable)
{
    registrationOutput();
    testing::internal::CaptureStdout();
    FontLoader::loadModuleFont(QList<FontType> {FontType::pretendardBold, FontType::suitBold});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[Design] unable to register font: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "no line for a face without a file: " << out;
    EXPECT_EQ(FontLoader::postScriptName(QRawFont::fromFont(FontData("Pretendard-Bold", 14, 20, 0).font())),
              "Pretendard-Bold");
}

TEST(FontLoaderTest, UnreadableFileReportsFailure)
{
    testing::internal::CaptureStdout();
    FontLoader::loadFont("/nonexistent/Pretendard-Thin.ttf");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[Design] unable to register font: ", 0), 0u) << out;
    EXPECT_FALSE(FontLoader::registeredFace("Pretendard-Thin"));
}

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
