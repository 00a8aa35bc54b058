/*
 * Checks what the web layer produces as text and what it allows. It compares the documents built
 * by the three viewers' Content types character for character. It also checks CSS number
 * formatting, the font-face links made from a bundle directory, which local files a LocalFileGuard
 * lets through, how page text is trimmed for screen readers, and where the engine module is looked
 * for and loaded. Most tests run a table of cases through one function and compare with the
 * expected text, so a change in whitespace, order or number format in the generated documents
 * shows up here.
 */
#include "design/bundle/DesignBundle.h"
#include "design/web/CssNumber.h"
#include "design/web/HTMLContentViewer.h"
#include "design/web/WebFontLinks.h"
#include "design/web/WebViewFactory.h"
#include "design/webengine/HTMLViewer.h"
#include "design/webengine/HTMLWebViewer.h"
#include "design/webengine/LocalFileGuard.h"
#include "tests/design/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Family Pretendard, weight 600, 16 px type on a 26 px line, as the expected documents show.
const FontData semiBold16("Pretendard-SemiBold", 16, 26, -0.5);

/// The style sheet link the head carries, as the tests give it.
const QString fontLink = "<link rel=\"stylesheet\" href=\"fonts.css\" />";

} // namespace

TEST(WebDocumentTest, CssNumbersAreShortestWithAFraction)
{
    struct Case {
        double value;
        const char *expected;
    };
    const Case cases[] = { { 16, "16.0" }, { 22.5, "22.5" }, { 0, "0.0" }, { 0.1, "0.1" }, { -4, "-4.0" },
        { 1234567, "1234567.0" }, { 1.0 / 3, "0.3333333333333333" } };
    for (const Case &c : cases)
        EXPECT_EQ(CssNumber::text(c.value), c.expected) << c.value;
    EXPECT_EQ(CssNumber::px(16), "16.0px");
}

TEST(WebDocumentTest, ContentViewerDocumentTextForText)
{
    HTMLContentViewer::Content content;
    // The "%1" must come through unchanged, proving the body is inserted as is and not used as a
    // format argument.
    content.htmlStr = "<p>공지 %1 본문</p>";
    content.fonts = { "Pretendard", fontLink };
    content.font = semiBold16;
    content.color = "#7F7F7F";
    content.marginHorizontal = 20;
    // The horizontal margin sets left and right, the vertical one sets top and bottom; 12.5 stays
    // 12.5px.
    content.marginVertical = 12.5;
    const QString expected = QString::fromUtf8(R"(<!DOCTYPE html>
<html>
<head>
<link rel="stylesheet" href="fonts.css" />
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style>
body {
    font-family: 'Pretendard';
    font-size: 16.0px;
    font-weight: 600;
    color: #7F7F7F;
    word-break: break-word;
    overflow-wrap: break-word;
    white-space: normal;
    overflow-x: hidden;
    margin-left: 20.0px;
    margin-right: 20.0px;
    margin-top: 12.5px;
    margin-bottom: 12.5px;
    line-height: 26.0px;
}
figure {
    text-align: left;
    margin: 0;
    padding: 0;
}
img {
    max-width: 100%;
    height: auto;
    margin: 0;
    padding: 0;
}
</style>
</head>
<body>
    <p>공지 %1 본문</p>
</body>
</html>
)");
    // The comparison is exact, so indentation, blank lines and rule order are all part of the
    // contract.
    EXPECT_EQ(content.document(), expected);
}

TEST(WebDocumentTest, ContentViewerTakesMarginsColourAndFamilyFromItsInputs)
{
    struct Case {
        double margin;
        std::optional<double> horizontal;
        std::optional<double> vertical;
        const char *left, *top;
    };
    // A given horizontal or vertical value overrides the general margin on its axis only, and 0.0
    // counts as given. Each missing one falls back to the general margin.
    const Case cases[] = {
        { 0, 20.0, 20.0, "margin-left: 20.0px;", "margin-top: 20.0px;" },
        { 12, std::nullopt, std::nullopt, "margin-left: 12.0px;", "margin-top: 12.0px;" },
        { 12, 30.0, std::nullopt, "margin-left: 30.0px;", "margin-top: 12.0px;" },
        { 12, std::nullopt, 0.0, "margin-left: 12.0px;", "margin-top: 0.0px;" },
    };
    for (const Case &c : cases) {
        const auto content = HTMLContentViewer::Content::make(
            "<p>x</p>", semiBold16, QColor::fromRgbF(0.5, 0.5, 0.5, 0.2), c.margin, c.horizontal, c.vertical);
        const QString document = content.document();
        EXPECT_TRUE(document.contains(c.left)) << c.left;
        EXPECT_TRUE(document.contains(c.top)) << c.top;
        EXPECT_TRUE(document.contains("color: #7F7F7F;"));
        EXPECT_EQ(content.fonts.name, "Pretendard");
        // The font link is taken from the face in the record, here the SemiBold face.
        EXPECT_EQ(content.fonts.url, WebFontLinks::markup(FontType::pretendardSemiBold));
    }
}

TEST(WebDocumentTest, BodyWeightFollowsTheFaceName)
{
    struct Case {
        const char *face;
        const char *family;
        const char *weight;
    };
    // The weight comes from the face name's suffix (SemiBold 600, Bold 700, ExtraBold 800). An
    // unknown face such as Helvetica falls back to the 'Noto Sans KR' family at 400.
    const Case cases[] = {
        { "Pretendard-SemiBold", "'Pretendard'", "font-weight: 600;" },
        { "Pretendard-Bold", "'Pretendard'", "font-weight: 700;" },
        { "SUIT-ExtraBold", "'SUIT'", "font-weight: 800;" },
        { "Helvetica", "'Noto Sans KR'", "font-weight: 400;" },
    };
    for (const Case &c : cases) {
        HTMLContentViewer::Content content;
        content.font = FontData(c.face, 14, 22, 0);
        const QString document = content.document();
        EXPECT_TRUE(document.contains(QString("font-family: ") + c.family)) << c.face;
        EXPECT_TRUE(document.contains(c.weight)) << c.face;
    }
}

TEST(WebDocumentTest, WebViewerDocumentTextForText)
{
    HTMLWebViewer::Content content;
    content.htmlStr = "<p>본문</p>";
    // Both identical Pretendard links are written, and the SUIT entry with an empty link adds no
    // link line.
    content.fonts = { { "Pretendard", fontLink }, { "Pretendard", fontLink }, { "SUIT", "" } };
    content.font = FontData("Pretendard-Regular", 14, 22, 0);
    content.color = "#111111";
    // The title's markup is escaped, so "<b>&" is shown as text, not bold.
    content.title = "제목 <b>&</b>";
    content.titleColor = "#222222";
    content.titleFont = FontData("Pretendard-Bold", 18, 28, 0);
    content.titlePadding = 8;
    content.description = "2024.03.01";
    content.descriptionFont = FontData("SUIT-Medium", 12, 18, 0);
    content.descriptionColor = "#333333";
    content.descriptionPadding = 16;
    content.dividerColor = "#444444";
    // The spacing becomes the divider's bottom margin; the title and description paddings become
    // their own bottom margins.
    content.spacing = 20;
    content.marginHorizontal = 30;
    content.marginVertical = 10;
    const QString expected = QString::fromUtf8(R"(<!DOCTYPE html>
<html>
<head>

<link rel="stylesheet" href="fonts.css" />
<link rel="stylesheet" href="fonts.css" />

<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style>
body {
    font-family: 'Pretendard';
    font-size: 14.0px;
    font-weight: 400;
    color: #111111;
    word-break: break-word;
    overflow-wrap: break-word;
    white-space: normal;
    overflow-x: hidden;
    margin-left: 30.0px;
    margin-right: 30.0px;
    margin-top: 10.0px;
    margin-bottom: 10.0px;
    line-height: 22.0px;
}
figure {
    text-align: left;
    margin: 0;
    padding: 0;
}
img {
    max-width: 100%;
    height: auto;
    margin: 0;
    padding: 0;
}
.divider {
    height: 1px;
    background-color: #444444;
    margin-top: 0px;
    margin-bottom: 20.0px;
}
.title {
    font-family: 'Pretendard';
    font-size: 18.0px;
    color: #222222;
    font-weight: 700;
    margin-top: 0px;
    margin-bottom: 8.0px;
    line-height: 28.0px;
}
.description {
    font-family: 'SUIT';
    font-size: 12.0px;
    font-weight: 500;
    color: #333333;
    margin-top: 0px;
    margin-bottom: 16.0px;
    line-height: 18.0px;
}
</style>
</head>
<body>
    <p class="title">제목 &lt;b&gt;&amp;&lt;/b&gt;</p>
    <p class="description">2024.03.01</p>
    <div class="divider"></div>
    <p>본문</p>
</body>
</html>
)");
    EXPECT_EQ(content.document(), expected);
}

TEST(WebDocumentTest, WebViewerLinksEveryStyleInOrder)
{
    const FontData regular("Pretendard-Regular", 14, 22, 0);
    const FontData suit("SUIT-Bold", 18, 28, 0);
    const auto content = HTMLWebViewer::Content::make("<p>x</p>", regular, suit, regular, Qt::black, Qt::red, Qt::gray,
        Qt::lightGray, std::nullopt, "hidden", 0, 0, 10, 12);
    // One font entry each for body, title and description, in that order, even when two entries
    // share a face.
    ASSERT_EQ(content.fonts.size(), 3);
    EXPECT_EQ(content.fonts[0].name, "Pretendard");
    EXPECT_EQ(content.fonts[1].name, "SUIT");
    EXPECT_EQ(content.fonts[2].name, "Pretendard");
    const QString pretendard = WebFontLinks::markup(FontType::pretendardRegular);
    ASSERT_FALSE(pretendard.isEmpty());
    // The Pretendard link appears once per entry that uses it, with no merging.
    EXPECT_EQ(content.document().count(pretendard), 2);
    // Colours are stored as uppercase hex names, so Qt::red gives "#FF0000".
    EXPECT_EQ(content.titleColor, "#FF0000");
    EXPECT_EQ(content.marginHorizontal, 12);
    EXPECT_EQ(content.marginVertical, 12);
}

TEST(WebDocumentTest, WithoutATitleThereIsNoHeaderAtAll)
{
    const FontData regular("Pretendard-Regular", 14, 22, 0);
    // A description is given, yet without a title it is left out along with the divider.
    const auto web = HTMLWebViewer::Content::make("<p>body</p>", regular, regular, regular, Qt::black, Qt::black,
        Qt::black, Qt::black, std::nullopt, "a description", 0, 0, 10, 12);
    const auto viewer = HTMLViewer::Content::make("<p>body</p>", FontType::pretendardRegular, 14, std::nullopt, 18, 8,
        "a description", 12, 16, Qt::gray, Qt::gray, 10, 12, DesignBundle::designModule());
    for (const QString &document : { web.document(), viewer.document() }) {
        // Only the body is searched, because the style block in the head still names the title and
        // divider classes.
        const QString body = document.section("<body>", 1);
        EXPECT_FALSE(body.contains("class=\"title\""));
        EXPECT_FALSE(body.contains("a description"));
        EXPECT_FALSE(body.contains("class=\"divider\""));
        EXPECT_TRUE(body.contains("<p>body</p>"));
    }
}

TEST(WebDocumentTest, ViewerDocumentTextForText)
{
    // Unlike the other two types, this one loads its face through an @font-face rule from the
    // bundle and uses a single body margin. Its 24 px line height also has no fractional digit.
    const auto content = HTMLViewer::Content::make("<p>본문</p>", FontType::pretendardMedium, 15, QString("제목"), 18,
        8, "설명", 12, 16, QColor(0x33, 0x33, 0x33), QColor(0x44, 0x44, 0x44), 20, 24, DesignBundle::designModule());
    const QString expected = QString::fromUtf8(R"(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style>
@font-face {
    font-family: 'Pretendard-Medium';
    src: url('Pretendard-Medium.ttf') format('truetype');
}
body {
    font-family: 'Pretendard-Medium';
    font-size: 15.0px;
    word-break: break-word;
    overflow-wrap: break-word;
    white-space: normal;
    overflow-x: hidden;
    margin: 24.0px;
    line-height: 24px;
}
figure {
    text-align: left;
    margin: 0;
    padding: 0;
}
img {
    max-width: 100%;
    height: auto;
    margin: 0;
    padding: 0;
}
.divider {
    height: 1px;
    background-color: #444444;
    margin-top: 0px;
    margin-bottom: 20.0px;
}
.title {
    font-size: 18.0px;
    line-height: normal;
    font-weight: bold;
    margin-top: 0px;
    margin-bottom: 8.0px;
}
.description {
    font-size: 12.0px;
    color: #333333;
    margin-top: 0px;
    margin-bottom: 16.0px;
}
</style>
</head>
<body>
    <p class="title">제목</p>
    <p class="description">설명</p>
    <div class="divider"></div>
    <p>본문</p>
</body>
</html>
)");
    EXPECT_EQ(content.document(), expected);
}

TEST(WebDocumentTest, ViewerBaseIsTheFaceFileOrElseTheBundle)
{
    const QString bundle = DesignBundle::designModule();
    struct Case {
        FontType face;
        QString expected;
    };
    // A shipped face resolves to its file in the bundle; SUIT is not shipped, so the base is the
    // bundle directory.
    const Case cases[] = {
        { FontType::pretendardBold, QDir(bundle).filePath("Pretendard-Bold.ttf") },
        // Not shipped: the bundle itself.
        { FontType::suitBold, bundle },
    };
    for (const Case &c : cases) {
        const auto content = HTMLViewer::Content::make(
            "", c.face, 14, std::nullopt, 0, 0, "", 0, 0, Qt::black, Qt::black, 0, 0, bundle);
        EXPECT_EQ(content.fontURL, QUrl::fromLocalFile(c.expected)) << c.face.rawValue().toStdString();
    }
}

TEST(WebDocumentTest, FontLinksNameOnlyTheShippedFacesOfTheFamily)
{
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    // Empty files stand in for the shipped faces. SUITE-Bold.ttf does not count for the SUIT
    // family, and Other.ttf belongs to no family.
    for (const char *name : { "Pretendard-Bold.ttf", "Pretendard-Regular.ttf", "SUITE-Bold.ttf", "Other.ttf" }) {
        QFile file(bundle.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString markup = WebFontLinks::markup(FontType::pretendardSemiBold, bundle.path());
    const QString prefix = "<link rel=\"stylesheet\" as=\"style\" crossorigin href=\"data:text/css;base64,";
    ASSERT_TRUE(markup.startsWith(prefix));
    // The CSS is the base64 data between the prefix and the closing quote.
    const QString css
        = QString::fromUtf8(QByteArray::fromBase64(markup.mid(prefix.size()).section('"', 0, 0).toLatin1()));
    // One rule per shipped face of the family, with its weight taken from the file name. The rules
    // point at the bundle scheme rather than at file paths.
    const QString expected
        = QString("@font-face { font-family: 'Pretendard'; font-weight: 700; src: url('%1') format('truetype'); }\n"
                  "@font-face { font-family: 'Pretendard'; font-weight: 400; src: url('%2') format('truetype'); }\n")
              .arg("keldrix-bundle://design/Pretendard-Bold.ttf", "keldrix-bundle://design/Pretendard-Regular.ttf");
    EXPECT_EQ(css, expected);
    // Families the bundle does not ship load nothing, from nowhere.
    EXPECT_EQ(WebFontLinks::markup(FontType::suitBold, bundle.path()), "");
    EXPECT_EQ(WebFontLinks::markup(FontType::notoSansRegular, bundle.path()), "");
    EXPECT_EQ(WebFontLinks::baseLocation(bundle.path()), QUrl("keldrix-bundle://design/"));
}

TEST(WebDocumentTest, LocalFileGuardKeepsPagesInsideTheBundle)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkdir("bundle");
    // Opening a temporary QFile for writing creates an empty file, which is closed at the end of
    // the statement.
    QFile(root.filePath("bundle/face.ttf")).open(QIODevice::WriteOnly);
    QFile(root.filePath("secret.txt")).open(QIODevice::WriteOnly);
    // A link inside the bundle that points to a file outside it.
    QFile::link(root.filePath("secret.txt"), root.filePath("bundle/link.txt"));
    QDir(root.path()).mkdir("bundle-other");
    QFile(root.filePath("bundle-other/x.ttf")).open(QIODevice::WriteOnly);
    const LocalFileGuard guard(root.filePath("bundle"));
    struct Case {
        QUrl url;
        bool allowed;
    };
    // Files inside the bundle and the bundle itself are allowed. Escapes are refused: a ".." path,
    // a symlink out, the "bundle-other" sibling that only shares the prefix, a missing file and an
    // outside path. URLs that are not local files are let through.
    const Case cases[] = {
        { QUrl::fromLocalFile(root.filePath("bundle/face.ttf")), true },
        { QUrl::fromLocalFile(root.filePath("bundle/")), true },
        { QUrl::fromLocalFile(root.filePath("secret.txt")), false },
        { QUrl::fromLocalFile(root.filePath("bundle/../secret.txt")), false },
        { QUrl::fromLocalFile(root.filePath("bundle/link.txt")), false },
        { QUrl::fromLocalFile(root.filePath("bundle-other/x.ttf")), false },
        { QUrl::fromLocalFile(root.filePath("bundle/missing.ttf")), false },
        { QUrl("file:///etc/passwd"), false },
        { QUrl("https://example.com/notice.png"), true },
        { QUrl("data:text/css;base64,AAAA"), true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(guard.allows(c.url), c.allowed) << c.url.toString().toStdString();
}

TEST(WebDocumentTest, APagesTextIsKeptForScreenReadersUpTo64KiB)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes of UTF-8, two UTF-16 units
    struct Case {
        const char *name;
        QString text;
        QString kept;
    };
    // The limit is 65536 bytes of UTF-8, with whitespace runs collapsed and the ends trimmed.
    // Hangul syllables take 3 bytes each, so 21845 · 3 = 65535 fits. Four-byte characters give
    // 16384 · 4 = 65536; after one "a", only 16383 fit (65533 bytes).
    const Case cases[] = {
        { "whitespace runs", QStringLiteral("  12월\n\n정기\t 점검 "), QStringLiteral("12월 정기 점검") },
        { "just 64 KiB", QString(65536, QLatin1Char('a')), QString(65536, QLatin1Char('a')) },
        { "one byte more", QString(65537, QLatin1Char('a')), QString(65536, QLatin1Char('a')) },
        // 21,845 syllables of three bytes fit; the next would pass the limit.
        { "syllables", QString(30000, QChar(0xD55C)), QString(21845, QChar(0xD55C)) },
        { "a pair is never split", face.repeated(16385), face.repeated(16384) },
        { "a pair after one byte", QStringLiteral("a") + face.repeated(16384),
            QStringLiteral("a") + face.repeated(16383) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(HTMLContentViewer::readableText(c.text), c.kept) << c.name;
}

TEST(WebDocumentTest, AnEngineModuleOfAnotherVersionIsRefusedUncalled)
{
    // Its entry would abort the test if it were called.
    EXPECT_EQ(WebViewFactory::load(QStringLiteral(KX_OLD_WEB_MODULE)), nullptr);
}

TEST(WebDocumentTest, OnlyAProgramOfTheBuildTreeLoadsTheBuildTreesEngineModule)
{
    // Installed, only the module installed beside the program is looked for.
    EXPECT_EQ(WebViewFactory::candidateLocations(QStringLiteral("/usr/bin")),
        QStringList { QStringLiteral("/usr/lib/keldrix/libkeldrix-web.so") });
    // This test runs inside the build tree: the tree's own module comes second.
    const QStringList here = WebViewFactory::candidateLocations(QCoreApplication::applicationDirPath());
    // Run inside the build tree, a second candidate is added: the tree's own module, which must
    // exist as a file.
    ASSERT_EQ(here.size(), 2);
    EXPECT_TRUE(QFileInfo(here[1]).isFile()) << here[1].toStdString();
}
