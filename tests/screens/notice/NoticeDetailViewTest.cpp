// The notice detail screen built headless over its view model and the fake web API, with
// the notice's page rendered by the web engine.
#include "screens/notice/NoticeDetailView.h"

#include "app/state/Navigation.h"
#include "design/button/DesignButton.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "design/web/HTMLContentViewer.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeDetailContentView.h"
#include "screens/notice/NoticeDetailViewModel.h"
#include "screens/notice/NoticeTitleText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/support/FileOpenWatch.h"
#include "tests/support/Files.h"
#include "tests/support/LoopWatch.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::noticeDetailBody;
using kxtest::Route;
using namespace std::chrono_literals;

namespace {

const QSize screenSize(500, 612);

class NoticeDetailViewTest : public kxtest::ScreenFixture {
protected:
    std::unique_ptr<NoticeDetailView> view;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        registerDesignFonts();
        state->navigation().push(Navigation::noticeList());
        state->navigation().push(Navigation::noticeDetail(7));
    }
    void TearDown() override
    {
        view.reset();
        ScreenFixture::TearDown();
    }
    void show(const QString &content, const QString &title = QStringLiteral("<i>점검</i> 안내"))
    {
        s_api->setRoutes(
            { Route::on("GET", QStringLiteral("/api/v1/app/noti/7"))
                    .reply(200,
                        noticeDetailBody(title,
                            QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss"), content)) });
        view = std::make_unique<NoticeDetailView>(new NoticeDetailViewModel(7, shared()), state->navigation());
        view->resize(screenSize);
        view->show();
    }
    QRect in(const QWidget *part) const { return QRect(part->mapTo(view.get(), QPoint(0, 0)), part->size()); }
    /// The body's text for screen readers, once the engine has read the page.
    QString bodyText() const
    {
        auto *content = view->content();
        kxtest::spinUntil([&] { return !content->bodyBox()->accessibleDescription().isEmpty(); }, 30s);
        return content->bodyBox()->accessibleDescription();
    }
};

TEST_F(NoticeDetailViewTest, HeaderOverTheBodyAtItsMeasuredHeight)
{
    clock.setAutoAdvance(false);
    show(QStringLiteral("<p>첫 줄</p>") + QStringLiteral("<p>본문</p>").repeated(60));
    kxtest::ScreenFixture::settle();
    // The cover lies over the title bar too while the notice loads.
    ASSERT_TRUE(view->loadingCover()->isVisible());
    EXPECT_EQ(in(view->loadingCover()), QRect(QPoint(0, 0), screenSize));
    auto *content = view->content();
    // The notice comes and its page is measured under the cover, which stays its second. The
    // engine composes its view over the widgets, the cover included: the page takes no room
    // meanwhile, without being hidden (its width would then be stale when it is measured).
    ASSERT_TRUE(kxtest::spinUntil([&] { return content->bodyHeight() > 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(view->loadingCover()->isVisible());
    ASSERT_TRUE(content->viewer());
    EXPECT_EQ(content->viewer()->height(), 0);
    EXPECT_FALSE(content->viewer()->isHidden());
    clock.setAutoAdvance(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
    EXPECT_FALSE(view->loadingCover()->isVisible());
    // The header is built when the notice arrives; its layout runs on the next turns of the loop.
    kxtest::ScreenFixture::settle();

    // Title bar 62 from the top, 30 in from the sides; the header box 10 below it.
    const QRect bar = in(view->titleBar());
    EXPECT_EQ(bar.topLeft(), QPoint(30, 62));
    EXPECT_EQ(bar.right(), screenSize.width() - 31);
    ASSERT_TRUE(content->headerBox());
    const QRect header = in(content->headerBox());
    EXPECT_EQ(header.top(), bar.bottom() + 1 + 10);
    EXPECT_EQ(header.left(), 30);
    EXPECT_EQ(in(content->dateText()).topLeft(), header.topLeft() + QPoint(20, 20));
    EXPECT_EQ(content->titleText()->text(), QStringLiteral("<i>점검</i> 안내"));
    EXPECT_TRUE(content->titleText()->isNew());
    const QRect body = in(content->bodyBox());
    EXPECT_EQ(body.top(), header.bottom() + 1 + 6);
    EXPECT_EQ(body.bottom(), screenSize.height() - 31);

    // With the cover gone the page takes its measured height; the body box scrolls it.
    EXPECT_EQ(content->viewer()->height(), int(std::ceil(content->bodyHeight())));
    EXPECT_FALSE(content->viewer()->isEnabled());
    kxtest::ScreenFixture::settle();
    EXPECT_GT(content->bodyBox()->verticalScrollBar()->maximum(), 0);
}

TEST_F(NoticeDetailViewTest, ATallNoticeScrollsInsideAViewOfAtMostTheCap)
{
    // Millions of pixels: sized to the page, the view took gigabytes and crashed the engine.
    show(QStringLiteral("<p>위</p><div style=\"height:4000000px\"></div><p>아래</p>"));
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
    auto *content = view->content();
    ASSERT_TRUE(kxtest::spinUntil([&] { return content->bodyHeight() > 0; }, std::chrono::seconds(30)));
    EXPECT_GT(content->bodyHeight(), 4000000);
    EXPECT_EQ(content->viewer()->height(), design::HTMLContentViewer::maximumViewHeight);
    // The page scrolls inside, so the view takes the wheel.
    EXPECT_TRUE(content->viewer()->isEnabled());
    // The engine lives on and paints the capped view.
    bool ended = false;
    QObject::connect(qobject_cast<QWebEngineView *>(content->viewer()->view())->page(),
        &QWebEnginePage::renderProcessTerminated, [&] { ended = true; });
    EXPECT_FALSE(kxtest::spinUntil([&] { return ended; }, std::chrono::seconds(3))) << "the page's process ended";
    EXPECT_FALSE(view->grab().isNull());
}

TEST_F(NoticeDetailViewTest, TitleAndBodyAreReadable)
{
    show(QStringLiteral("<p>12월 <b>정기 점검</b></p><ul><li>서버 교체</li></ul>"));
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
    kxtest::ScreenFixture::settle();
    auto *content = view->content();
    ASSERT_TRUE(content->titleText());
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(content->titleText());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("<i>점검</i> 안내"));
    QAccessibleInterface *body = QAccessible::queryAccessibleInterface(content->bodyBox());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(QAccessible::Name), QStringLiteral("공지 내용"));
    // Read from the page the engine shows, once it has loaded.
    bodyText();
    const QString read = body->text(QAccessible::Description);
    EXPECT_TRUE(read.contains(QStringLiteral("12월 정기 점검"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("서버 교체"))) << read.toStdString();
    EXPECT_FALSE(read.contains(QLatin1Char('<'))) << "plain text, no markup";
}

TEST_F(NoticeDetailViewTest, ItsHtmlMakesNothingLocalLoad)
{
    // Style sheets the service's HTML names, from a local file and from an endless device: the
    // page's text for screen readers and the page itself open neither, and the screen goes on.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString watched = dir.filePath(QStringLiteral("notice.css"));
    ASSERT_TRUE(kxtest::writeFile(watched, "p { color: red; }"));
    const QString url = QUrl::fromLocalFile(watched).toString();
    const struct {
        const char *name;
        QString hostile;
    } cases[] = {
        { "@import of a local file", QStringLiteral("<style>@import url(\"%1\");</style>").arg(watched) },
        { "link to a local file", QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(url) },
        { "@import of /dev/zero", QStringLiteral("<style>@import url(\"/dev/zero\");</style>") },
    };
    for (const auto &c : cases) {
        kxtest::FileOpenWatch watch(watched);
        ASSERT_TRUE(watch.isWatching());
        show(QStringLiteral("<p>12월 정기 점검</p>") + c.hostile);
        ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }, std::chrono::seconds(30)))
            << c.name << ": the screen answers";
        auto *content = view->content();
        ASSERT_TRUE(kxtest::spinUntil([&] { return content->bodyHeight() > 0; }, std::chrono::seconds(30)))
            << c.name << ": the page is drawn";
        EXPECT_TRUE(bodyText().contains(QStringLiteral("12월 정기 점검"))) << c.name;
        EXPECT_FALSE(watch.opened()) << c.name;
        view.reset();
    }
}

TEST_F(NoticeDetailViewTest, ABodyThatIsCostlyToLayOutLeavesTheWindowAnswering)
{
    // Nested tables take a rich-text layout twice as long for each level, thousands of open ones
    // crashed it, and deep divisions stalled its parser: only the engine's own process parses
    // and lays the page out, or reads its text.
    const struct {
        const char *name;
        QString body;
        QString text;
    } cases[] = {
        { "40 nested tables",
            QStringLiteral("<table><tr><td>").repeated(40) + QStringLiteral("깊은 곳")
                + QStringLiteral("</td></tr></table>").repeated(40),
            QStringLiteral("깊은 곳") },
        { "4,000 unclosed tables", QStringLiteral("<table>").repeated(4000) + QStringLiteral("<tr><td>끝"),
            QStringLiteral("끝") },
        { "16,000 nested divisions",
            QStringLiteral("<div>").repeated(16000) + QStringLiteral("안쪽") + QStringLiteral("</div>").repeated(16000),
            QStringLiteral("안쪽") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::LoopWatch watch(c.name, 60s);
        show(c.body);
        ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }, 30s)) << "the screen opens";
        EXPECT_TRUE(view->content()->headerBox());
        EXPECT_TRUE(kxtest::answersQueuedCall(10s));
        EXPECT_TRUE(bodyText().contains(c.text)) << bodyText().left(200).toStdString();
        view.reset();
    }
}

TEST_F(NoticeDetailViewTest, AVeryLongTitleIsShownCutAndTheWindowAnswers)
{
    // Bidirectional and control characters in front, then 200,000 syllables.
    const QString title = QString(QChar(0x202E)) + QChar(0x2067) + QChar(0x07) + QString(200000, QChar(0xD55C));
    kxtest::LoopWatch watch("a notice with a 200,000-character title", 60s);
    show(QStringLiteral("<p>본문</p>"), title);
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }, 30s)) << "the screen opens";
    kxtest::ScreenFixture::settle();
    // Layouts ask the title for its height at each width the window takes.
    for (const int width : { 430, 630, 500 }) {
        view->resize(width, screenSize.height());
        kxtest::ScreenFixture::settle();
    }
    EXPECT_TRUE(kxtest::answersQueuedCall(10s));
    auto *shown = view->content()->titleText();
    ASSERT_TRUE(shown);
    // Compared, not printed: a failure would print the whole title.
    EXPECT_TRUE(shown->text() == design::displayText(title)) << shown->text().size() << " characters";
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026)));
    EXPECT_FALSE(shown->text().contains(QChar(0x202E)));
    QAccessibleInterface *name = QAccessible::queryAccessibleInterface(shown);
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text(QAccessible::Name) == shown->text())
        << name->text(QAccessible::Name).size() << " characters";
}

TEST_F(NoticeDetailViewTest, BackLeavesTheNotice)
{
    show(QStringLiteral("<p>본문</p>"));
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
    ASSERT_TRUE(view->titleBar()->backButton());
    view->titleBar()->backButton()->click();
    EXPECT_EQ(state->navigation().path(), QList<Navigation>({ Navigation::noticeList() }));
}

} // namespace
