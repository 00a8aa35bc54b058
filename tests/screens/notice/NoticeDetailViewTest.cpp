// The notice detail screen built headless over its view model and the fake web API, with
// the notice's page rendered by the web engine.
#include "screens/notice/NoticeDetailView.h"

#include "app/state/Navigation.h"
#include "design/button/DesignButton.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeDetailContentView.h"
#include "screens/notice/NoticeDetailViewModel.h"
#include "screens/notice/NoticeTitleText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::noticeDetailBody;
using kxtest::Route;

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
    void show(const QString &content)
    {
        s_api->setRoutes(
            { Route::on("GET", QStringLiteral("/api/v1/app/noti/7"))
                    .reply(200,
                        noticeDetailBody(QStringLiteral("<i>점검</i> 안내"),
                            QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss"), content)) });
        view = std::make_unique<NoticeDetailView>(new NoticeDetailViewModel(7, shared()), state->navigation());
        view->resize(screenSize);
        view->show();
    }
    QRect in(const QWidget *part) const { return QRect(part->mapTo(view.get(), QPoint(0, 0)), part->size()); }
};

TEST_F(NoticeDetailViewTest, HeaderOverTheBodyAtItsMeasuredHeight)
{
    clock.setAutoAdvance(false);
    show(QStringLiteral("<p>첫 줄</p>") + QStringLiteral("<p>본문</p>").repeated(60));
    kxtest::ScreenFixture::settle();
    // The cover lies over the title bar too while the notice loads.
    ASSERT_TRUE(view->loadingCover()->isVisible());
    EXPECT_EQ(in(view->loadingCover()), QRect(QPoint(0, 0), screenSize));
    clock.setAutoAdvance(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
    EXPECT_FALSE(view->loadingCover()->isVisible());
    // The header is built when the notice arrives; its layout runs on the next turns of the loop.
    kxtest::ScreenFixture::settle();

    // Title bar 62 from the top, 30 in from the sides; the header box 10 below it.
    const QRect bar = in(view->titleBar());
    EXPECT_EQ(bar.topLeft(), QPoint(30, 62));
    EXPECT_EQ(bar.right(), screenSize.width() - 31);
    auto *content = view->content();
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

    // The page reports its height; the body box scrolls it.
    ASSERT_TRUE(kxtest::spinUntil([&] { return content->bodyHeight() > 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(content->viewer()->height(), int(std::ceil(content->bodyHeight())));
    EXPECT_FALSE(content->viewer()->isEnabled());
    kxtest::ScreenFixture::settle();
    EXPECT_GT(content->bodyBox()->verticalScrollBar()->maximum(), 0);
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
