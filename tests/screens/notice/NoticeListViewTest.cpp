// The notice list screen built headless over its view model and the fake web API, in each
// state: loading, rows growing a page at a time, no notices, a failed first load.
#include "screens/notice/NoticeListView.h"

#include "app/state/Navigation.h"
#include "design/button/DesignButton.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/PagedListView.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeListContentView.h"
#include "screens/notice/NoticeListViewModel.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"

#include <QAbstractButton>
#include <QLayout>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::noticesFrom;
using kxtest::pageBody;
using kxtest::Route;

namespace {

const QString noticePath = QStringLiteral("/api/v1/app/noti");
// Every test sizes the screen to this, and the positions checked below are measured at this size.
const QSize screenSize(500, 612);

class NoticeListViewTest : public kxtest::ScreenFixture {
protected:
    std::unique_ptr<NoticeListView> view;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Registers the design fonts so that text is measured the same way on every machine.
        registerDesignFonts();
    }
    void TearDown() override
    {
        // Destroys the view before the fixture state it was built over is torn down.
        view.reset();
        ScreenFixture::TearDown();
    }
    void show()
    {
        // Builds the screen over a newly created view model and the app's navigation.
        view = std::make_unique<NoticeListView>(new NoticeListViewModel(shared()), state->navigation());
        view->resize(screenSize);
        view->show();
    }
    // Waits until the view model's load ends, then settle lets the screen catch up with it.
    void waitForLoad()
    {
        ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
        settle();
    }
    // Gives a part's rectangle in the screen's own coordinates, so parts nested at different
    // depths can be compared.
    QRect in(const QWidget *part) const { return QRect(part->mapTo(view.get(), QPoint(0, 0)), part->size()); }
    // rows() lists the row widgets that have been built, while rowCount() counts the model's rows;
    // the two differ while rows are out of view.
    QList<QWidget *> rows() const { return view->content()->list()->rows(); }
    int rowCount() const { return view->viewModel().rows().rowCount(); }
    /// Row `index`'s widget; null while the row is out of view.
    QWidget *row(int index) const { return view->content()->list()->rowWidget(index); }
};

TEST_F(NoticeListViewTest, RowsGrowAPageAtATimeAndOpenTheirNotice)
{
    s_api->setRoutes({ Route::on("GET", noticePath)
                           .whenQuery(QStringLiteral("page"), QStringLiteral("1"))
                           .reply(200, pageBody(noticesFrom(1, 15), 20, 2)),
        Route::on("GET", noticePath)
            .whenQuery(QStringLiteral("page"), QStringLiteral("2"))
            .reply(200, pageBody(noticesFrom(16, 5), 20, 2)) });
    // Stopping the clock keeps the first load under the loading cover, with the header count still
    // at " 0".
    clock.setAutoAdvance(false);
    show();
    settle();
    EXPECT_TRUE(view->loadingCover()->isVisible());
    EXPECT_EQ(view->header()->secondText()->text(), QStringLiteral(" 0"));
    clock.setAutoAdvance(true);
    waitForLoad();
    EXPECT_FALSE(view->loadingCover()->isVisible());
    EXPECT_EQ(view->header()->firstText()->text(), design::Localization::localized(QStringLiteral("Tab_Notice")));
    EXPECT_EQ(view->header()->secondText()->text(), QStringLiteral(" 20"));
    EXPECT_EQ(in(view->header()).topLeft(), QPoint(30, 62));

    // Page 1 of 2 is loaded, so 15 of the 20 notices are in the model.
    ASSERT_EQ(rowCount(), 15);
    // Widgets are made for the rows in view (and a little beyond), not for all.
    EXPECT_LT(rows().size(), 15);
    ASSERT_TRUE(row(0) && row(1));
    const QRect content = in(view->content());
    const QRect first = in(row(0));
    EXPECT_EQ(first.left(), 30);
    EXPECT_EQ(first.top(), content.top() + 1);
    EXPECT_EQ(first.height(), 94);
    // Rows are 4 px apart: the top of row 1, minus the last pixel of row 0, minus 1.
    EXPECT_EQ(in(row(1)).top() - first.bottom() - 1, 4);

    auto *bar = view->content()->list()->verticalScrollBar();
    // Scrolling to the end fetches page 2, which brings the model to 20 rows.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(kxtest::spinUntil([&] { return rowCount() == 20; }));
    // The list lays the new rows out on a later turn of the event loop: the end moves down once it has.
    EXPECT_TRUE(kxtest::spinUntil([&] {
        bar->setValue(bar->maximum());
        return row(19) != nullptr;
    })) << "the rows of the new page show at the end";
    EXPECT_EQ(s_api->requestCount(), 2);
    // Every page is there: reaching the end again asks for nothing.
    bar->setValue(0);
    settle();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(s_api->requestCount(), 2);

    bar->setValue(0);
    settle();
    ASSERT_TRUE(row(3));
    // Row 3 holds notice number 4, since the notices are numbered from 1, so clicking it opens
    // that notice's detail.
    qobject_cast<QAbstractButton *>(row(3))->click();
    EXPECT_EQ(state->navigation().path(), QList<Navigation>({ Navigation::noticeDetail(4) }));
}

TEST_F(NoticeListViewTest, NoNoticesShowTheEmptyTextInTheVisibleHeight)
{
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(QList<NoticeModel>(), 0, 0)) });
    show();
    waitForLoad();
    ASSERT_TRUE(view->content()->emptyView());
    auto *text = qobject_cast<design::StyledText *>(view->content()->emptyView());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), design::Localization::localized(QStringLiteral("Announcement_Empty")));
    const QRect visible = QRect(view->content()->list()->viewport()->mapTo(view.get(), QPoint(0, 0)),
        view->content()->list()->viewport()->size());
    // The empty text is centred within 1 px of the middle of the visible list area.
    EXPECT_LE(std::abs(in(text).center().y() - visible.center().y()), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(view->content()->list()->verticalScrollBar()->maximum(), 0) << "the placeholder fits: nothing scrolls";
}

TEST_F(NoticeListViewTest, FailedFirstLoadShowsThePlaceholderThenRefreshLoads)
{
    s_api->setRoutes({ Route::on("GET", noticePath).reply(500, R"({"code":"E","message":"down"})") });
    show();
    waitForLoad();
    ASSERT_TRUE(view->content()->errorView());
    // The error placeholder fills exactly the visible height.
    EXPECT_EQ(view->content()->errorView()->height(), view->content()->list()->viewport()->height());
    EXPECT_EQ(view->content()->list()->verticalScrollBar()->maximum(), 0) << "the placeholder fits: nothing scrolls";
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 2), 2, 1)) });
    // The header's refresh button reloads, and once rows land the error placeholder is removed.
    view->header()->refreshButton()->click();
    ASSERT_TRUE(kxtest::spinUntil([&] { return rowCount() == 2; }));
    EXPECT_EQ(view->content()->errorView(), nullptr);
}

} // namespace
