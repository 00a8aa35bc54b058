/*
 * Checks HTMLContentViewer and the web-engine views inside a running Qt application. Each test
 * builds a view, shows it, and spins the event loop until the page reports a height or a script
 * result arrives. ShownNotice holds a viewer 300 pixels wide and records every heightChanged value
 * in order. It can also evaluate scripts in the application world to read the page's state.
 * Fragments come from paragraphs() and images from png(). The expectations compare reported
 * heights with the document's height, margins included, and check that fragment scripts, local
 * files and missing locations load nothing.
 */
#include "design/web/BasicWebView.h"
#include "design/web/HTMLContentViewer.h"
#include "design/webengine/GifWebView.h"
#include "design/webengine/ImageWebView.h"
#include "tests/design/support/QtPrinters.h"
#include "tests/support/RunTask.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace kx::design;
using namespace std::chrono_literals;

namespace {

const FontData semiBold16("Pretendard-SemiBold", 16, 26, -0.5);

/// A notice view the way a screen holds it: given a width, its height left to the page.
struct ShownNotice {
    // Connecting before show() ensures the first reported height is recorded. The width is fixed
    // at 300 and the height starts at 0, so the page, not the widget, decides the height.
    explicit ShownNotice(const QString &fragment, double margin = 20)
        : view(fragment, semiBold16, QColor(0x33, 0x33, 0x33), margin)
    {
        QObject::connect(
            &view, &HTMLContentViewer::heightChanged, [this](double height) { heights.push_back(height); });
        view.resize(300, 0);
        view.show();
    }

    /// The first height the page reports, or -1 when none comes in time.
    double height()
    {
        // Returns -1 after 20 seconds without a report, so the EXPECT checks fail on a number
        // instead of reading an empty vector.
        if (!kxtest::spinUntil([&] { return !heights.empty(); }, 20s))
            return -1;
        // Only the first report counts; any later ones stay in heights unread.
        return heights.front();
    }

    /// Evaluates a script in the application's own world; waits for the result.
    QVariant evaluate(const QString &script)
    {
        // Stays empty until the callback runs. After a 10-second timeout, value_or gives an
        // invalid QVariant, whose toString() is empty and toInt() is 0.
        std::optional<QVariant> result;
        qobject_cast<QWebEngineView *>(view.view())
            ->page()
            ->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) { result = value; });
        kxtest::spinUntil([&] { return result.has_value(); }, 10s);
        return result.value_or(QVariant());
    }

    HTMLContentViewer view;
    std::vector<double> heights;
};

// Builds count numbered paragraphs; for example, 4 gives paragraphs 0 to 3, so a larger count
// always means more text.
QString paragraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString("<p>공지 %1: 서비스 점검 안내 문단입니다.</p>").arg(i);
    return text;
}

// Encodes a solid red image as PNG bytes. The tests tell images apart by width: 7 for the file and
// 9 for the inline one.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each count builds a fresh notice. Heights must rise strictly across 1, 4 and 12 paragraphs, and
// each must equal contentHeight().
TEST(WebViewTest, NoticeHeightGrowsWithItsContent)
{
    double previous = 0;
    for (int count : { 1, 4, 12 }) {
        ShownNotice notice(paragraphs(count));
        const double height = notice.height();
        EXPECT_GT(height, previous) << count << " paragraphs";
        EXPECT_EQ(notice.view.contentHeight(), height);
        previous = height;
    }
    // Twelve paragraphs of at least one 26-pixel line each, and two 20-pixel margins.
    EXPECT_GE(previous, 12 * 26 + 40);
}

// With margin 0, a 480-pixel block reports 480. With margin 20, a 440-pixel block reports 440 + 2
// × 20 = 480, so both margins are counted.
TEST(WebViewTest, ReportedHeightIsTheWholeDocumentMarginsIncluded)
{
    struct Case {
        int blockHeight;
        double margin;
        double expected;
    };
    for (const Case c : { Case { 480, 0, 480 }, Case { 440, 20, 480 } }) {
        ShownNotice notice(QString("<div style=\"height:%1px\"></div>").arg(c.blockHeight), c.margin);
        EXPECT_EQ(notice.height(), c.expected) << c.blockHeight << " + 2 x " << c.margin;
    }
}

// The layout stretches the widget to 478, while the 40-pixel block plus two 20-pixel margins gives
// a document height of 80. The signal must carry 80, not 478.
TEST(WebViewTest, InALayoutTheReportedHeightIsTheDocumentsNotTheViews)
{
    // The screen's layout gives the view 478 pixels before the page is measured.
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *notice = new HTMLContentViewer("<div style=\"height:40px\"></div>", semiBold16, Qt::black, 20);
    layout->addWidget(notice);
    std::vector<double> heights;
    QObject::connect(notice, &HTMLContentViewer::heightChanged, [&](double h) { heights.push_back(h); });
    screen.resize(300, 478);
    screen.show();
    ASSERT_TRUE(kxtest::spinUntil([&] { return !heights.empty(); }, 20s));
    EXPECT_EQ(notice->height(), 478);
    EXPECT_EQ(heights.front(), 80);
}

// If its script or its onerror handler ran, the scripted fragment would add a 3000-pixel block and
// set the title to 'ran'. A height under 1000 and a different title show neither ran.
TEST(WebViewTest, ScriptsInsideTheFragmentDoNotRun)
{
    ShownNotice plain("<p>본문</p>");
    ShownNotice scripted("<p>본문</p><script>document.body.insertAdjacentHTML('beforeend', "
                         "'<div style=\"height:3000px\"></div>'); document.title = 'ran';</script>"
                         "<img src=\"x\" onerror=\"document.title = 'ran'\">");
    const double plainHeight = plain.height();
    const double scriptedHeight = scripted.height();
    ASSERT_GT(plainHeight, 0);
    EXPECT_LT(scriptedHeight, 1000);
    EXPECT_NE(scripted.evaluate("document.title").toString(), "ran");
}

// A 7-pixel-wide PNG is written to a temporary folder and linked by file URL, and a 9-pixel one is
// inlined as a data URL. The inline image must load, the local one must stay at naturalWidth 0,
// and a Pretendard face must still reach 'loaded'.
TEST(WebViewTest, PagesUseTheShippedFacesAndNoOtherLocalFile)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile file(outside.filePath("private.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png(7, 5));
    file.close();
    const QString inline_ = "data:image/png;base64," + QString::fromLatin1(png(9, 5).toBase64());
    ShownNotice notice(QString("<p>본문</p><img id=\"local\" src=\"%1\"><img id=\"inline\" src=\"%2\">")
                           .arg(QUrl::fromLocalFile(file.fileName()).toString(), inline_));
    ASSERT_GT(notice.height(), 0);
    const QString loadedFaces = "Array.from(document.fonts).filter(f => f.family.includes('Pretendard') && "
                                "f.status == 'loaded').length";
    EXPECT_TRUE(kxtest::spinUntil([&] { return notice.evaluate(loadedFaces).toInt() > 0; }, 10s));
    EXPECT_TRUE(kxtest::spinUntil(
        [&] { return notice.evaluate("document.getElementById('inline').naturalWidth").toInt() == 9; }, 10s));
    EXPECT_EQ(notice.evaluate("document.getElementById('local').naturalWidth").toInt(), 0);
}

// An empty string, a host containing a space, an empty image location and the GIF name
// 'no-such-animation' all give no location and leave the engine's URL empty. The last page shows
// that a well-formed URL is kept.
TEST(WebViewTest, ViewsWithoutALocationLoadNothing)
{
    BasicWebView empty("");
    BasicWebView malformed("http://exa mple.com/");
    ImageWebView image("");
    GifWebView gif("no-such-animation");
    const std::initializer_list<std::pair<std::optional<QUrl>, const QWidget *>> views { { empty.location(),
                                                                                             empty.view() },
        { malformed.location(), malformed.view() }, { image.location(), &image }, { gif.location(), &gif } };
    for (const auto &[location, view] : views) {
        EXPECT_FALSE(location.has_value());
        EXPECT_TRUE(qobject_cast<const QWebEngineView *>(view)->url().isEmpty());
    }
    // A loopback port nobody listens on: the test reaches no other host.
    BasicWebView page("https://127.0.0.1:9/notice");
    EXPECT_EQ(page.location(), QUrl("https://127.0.0.1:9/notice"));
}
