// The service screen built headless over its view model and the fake web API, in each
// state: loading, a long list with the current row, no services, a failed first load.
// Geometry is checked against the screen's layout numbers, a few pixels where drawing matters.
#include "screens/vpnlist/VPNListView.h"

#include "app/state/Navigation.h"
#include "design/button/DesignButton.h"
#include "design/text/StyledText.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/common/PagedListView.h"
#include "screens/common/TitleViews.h"
#include "screens/vpnlist/VPNListContentView.h"
#include "screens/vpnlist/VPNListEmptyItemView.h"
#include "screens/vpnlist/VPNListItemView.h"
#include "screens/vpnlist/VPNListViewModel.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "theme/token/Theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLayout>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::pageBody;
using kxtest::Route;
using kxtest::runTask;
using kxtest::serviceNo;
using kxtest::servicesFrom;
using theme::Color;

namespace {

const QString listPath = QStringLiteral("/api/v2/app/service");
const QSize screenSize(500, 612);

class VPNListViewTest : public kxtest::ScreenFixture {
protected:
    std::unique_ptr<VPNListView> view;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        registerDesignFonts();
    }
    void TearDown() override
    {
        view.reset();
        ScreenFixture::TearDown();
    }
    VPNListViewModel &show()
    {
        view = std::make_unique<VPNListView>(new VPNListViewModel(shared()), state->navigation());
        view->resize(screenSize);
        view->show();
        return view->viewModel();
    }
    /// Waits until the screen's refresh has run and the rows are laid out.
    void waitForLoad()
    {
        ASSERT_TRUE(kxtest::spinUntil([&] { return !view->viewModel().isRefresh(); }));
        settle();
        view->layout()->activate();
        settle();
    }
    QRect in(const QWidget *part) const { return QRect(part->mapTo(view.get(), QPoint(0, 0)), part->size()); }
    QList<QWidget *> rows() const { return view->content()->list()->rows(); }
    int rowCount() const { return view->viewModel().rows().rowCount(); }
    /// Row `index`'s widget; null while the row is out of view.
    QWidget *row(int index) const { return view->content()->list()->rowWidget(index); }
};

TEST_F(VPNListViewTest, CoverHidesTheScreenUntilTheFirstAnswer)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 3), 3, 1)) });
    clock.setAutoAdvance(false);
    show();
    settle();
    ASSERT_TRUE(view->loadingCover()->isVisible());
    EXPECT_EQ(in(view->loadingCover()), QRect(QPoint(0, 0), screenSize));
    const QImage loading = view->grab().toImage();
    EXPECT_EQ(loading.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(loading.pixelColor(10, 70), QColor(Qt::white)); // over the header too
    clock.setAutoAdvance(true);
    waitForLoad();
    EXPECT_FALSE(view->loadingCover()->isVisible());
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(VPNListViewTest, LongListWithTheCurrentRowFirst)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S4"));
    s_api->setRoutes({ Route::on("GET", listPath)
                           .whenQuery(QStringLiteral("page"), QStringLiteral("1"))
                           .reply(200, pageBody(servicesFrom(1, 10), 14, 2)),
        Route::on("GET", listPath)
            .whenQuery(QStringLiteral("page"), QStringLiteral("2"))
            .reply(200,
                pageBody(QList<ServiceModel> { serviceNo(11), serviceNo(12), serviceNo(13, true), serviceNo(14, true) },
                    14, 2)) });
    show();
    waitForLoad();

    // The header: 62 from the top, 30 in from each side, with the reported count.
    const QRect header = in(view->header());
    EXPECT_EQ(header.top(), 62);
    EXPECT_EQ(header.left(), 30);
    EXPECT_EQ(header.right(), screenSize.width() - 31);
    EXPECT_EQ(view->header()->secondText()->text(), QStringLiteral(" 14"));
    const QRect content = in(view->content());
    EXPECT_EQ(content.top(), header.bottom() + 1 + 10);
    EXPECT_EQ(content.left(), 0);
    EXPECT_EQ(content.bottom(), screenSize.height() - 1);

    ASSERT_EQ(rowCount(), 10);
    // Widgets are made for the rows in view (and a little beyond), not for all.
    EXPECT_LT(rows().size(), 10);
    auto *current = qobject_cast<design::DesignButton *>(row(0));
    ASSERT_TRUE(current);
    auto *currentLook = qobject_cast<VPNListItemView *>(current->label());
    ASSERT_TRUE(currentLook);
    EXPECT_TRUE(currentLook->isCurrentVPN());
    EXPECT_EQ(currentLook->data().subID, QStringLiteral("S4"));
    // Rows 30 in from the sides, 1 below the top, 4 apart.
    const QRect first = in(row(0));
    const QRect second = in(row(1));
    EXPECT_EQ(first.left(), 30);
    EXPECT_EQ(first.top(), content.top() + 1);
    EXPECT_EQ(first.height(), 94);
    EXPECT_EQ(second.top() - first.bottom() - 1, 4);
    EXPECT_EQ(first.right(), view->content()->list()->viewport()->width() - 31);
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.pixelColor(first.left(), first.center().y()), Color::gray85());
    EXPECT_EQ(image.pixelColor(first.left() + 20 + 4, first.top() + 20 + 13), Color::secondaryMain());

    // The last row comes into view: the next page follows, ended rows last.
    view->content()->list()->verticalScrollBar()->setValue(view->content()->list()->verticalScrollBar()->maximum());
    ASSERT_TRUE(kxtest::spinUntil([&] { return rowCount() == 14; }));
    // The list lays the new rows out on a later turn of the event loop: the end moves down once it has.
    QScrollBar *bar = view->content()->list()->verticalScrollBar();
    EXPECT_TRUE(kxtest::spinUntil([&] {
        bar->setValue(bar->maximum());
        return row(13) != nullptr;
    }));
    EXPECT_TRUE(qobject_cast<VPNListEmptyItemView *>(row(13)));
    EXPECT_TRUE(qobject_cast<VPNListEmptyItemView *>(row(12)));
    EXPECT_EQ(s_api->requestCount(), 2);

    // A click opens the detail of the row's sub-ID; ended rows are no buttons and take no press.
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(row(13)));
    QAccessibleInterface *ended = QAccessible::queryAccessibleInterface(row(13));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->text(QAccessible::Name), QStringLiteral("S14"));
    EXPECT_FALSE(ended->actionInterface()
        && ended->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(view->viewModel().rows().flags(view->viewModel().rows().index(13)) & Qt::ItemIsEnabled);
    view->content()->list()->verticalScrollBar()->setValue(0);
    settle();
    // Pressed as assistive technology (and the walk) press it: a named item with a press action.
    ASSERT_TRUE(row(2));
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row(2));
    ASSERT_TRUE(item && item->actionInterface());
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("S2"));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(state->navigation().path(), QList<Navigation>({ Navigation::serviceDetail(QStringLiteral("S2")) }));
}

TEST_F(VPNListViewTest, ARefreshRemakesOnlyTheRowsThatChanged)
{
    QList<ServiceModel> services = servicesFrom(1, 5);
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(services, 5, 1)) });
    show();
    waitForLoad();
    QList<QPointer<QWidget>> before;
    for (QWidget *row : rows())
        before << row;
    ASSERT_EQ(before.size(), 5);
    int resets = 0;
    QObject::connect(&view->viewModel().rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The same services again (as after every connect and disconnect): every row stays.
    NotificationCenter::shared().post(AppNotification::listRefresh);
    ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() == 2 && !view->viewModel().isRefresh(); }));
    settle();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i] && rows().value(i) == before[i]) << "row " << i << " was made anew";

    // One service changed its address: its row alone is made anew.
    services[2].publicIP = QStringLiteral("203.0.113.99");
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(services, 5, 1)) });
    view->refreshAction();
    ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() == 3 && !view->viewModel().isRefresh(); }));
    settle();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(bool(before[i]) && rows().value(i) == before[i], i != 2) << "row " << i;
    EXPECT_TRUE(rows().value(2)->accessibleDescription().contains(QStringLiteral("203.0.113.99")));
    EXPECT_EQ(resets, 0);
}

TEST_F(VPNListViewTest, AnEmptyPageEndsPagingWhateverTheTotalSays)
{
    // The total promises a hundred pages; from the second on they are empty.
    s_api->setRoutes({ Route::on("GET", listPath)
                           .whenQuery(QStringLiteral("page"), QStringLiteral("1"))
                           .reply(200, pageBody(servicesFrom(1, 10), 1000, 100)),
        Route::on("GET", listPath).reply(200, pageBody(QList<ServiceModel>(), 1000, 100)) });
    show();
    waitForLoad();
    auto *bar = view->content()->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() >= 2; }));
    // Time for a loop to show itself: the pages' one-second waits pass on the virtual clock.
    EXPECT_FALSE(kxtest::spinUntil([&] { return s_api->requestCount() > 2; }, std::chrono::seconds(2)))
        << s_api->requestCount() << " requests";
    // Reaching the end again asks nothing more either.
    bar->setValue(0);
    settle();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(s_api->requestCount(), 2);
    // A refresh starts the list anew.
    view->refreshAction();
    ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() == 3; }));
}

TEST_F(VPNListViewTest, NoServicesLeaveTheAreaEmpty)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(QList<ServiceModel>(), 0, 0)) });
    show();
    waitForLoad();
    EXPECT_EQ(view->viewModel().viewStatus(), VPNListViewModel::ViewStatus::empty);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(view->content()->errorView(), nullptr);
    EXPECT_EQ(view->header()->secondText()->text(), QStringLiteral(" 0"));
    EXPECT_EQ(view->content()->list()->verticalScrollBar()->maximum(), 0) << "the empty area fits: nothing scrolls";
}

TEST_F(VPNListViewTest, FailedFirstLoadShowsThePlaceholderInTheVisibleHeight)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(500, R"({"code":"E","message":"down"})") });
    show();
    waitForLoad();
    ASSERT_TRUE(view->content()->errorView());
    const int visible = view->content()->list()->viewport()->height();
    EXPECT_EQ(view->content()->errorView()->height(), visible);
    EXPECT_EQ(view->content()->list()->verticalScrollBar()->maximum(), 0) << "the placeholder fits: nothing scrolls";
    EXPECT_TRUE(rows().isEmpty());

    // The header's button loads anew; rows replace the placeholder.
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 2), 2, 1)) });
    view->header()->refreshButton()->click();
    ASSERT_TRUE(kxtest::spinUntil([&] { return rowCount() == 2; }));
    EXPECT_EQ(view->content()->errorView(), nullptr);
}

TEST_F(VPNListViewTest, ScrollToTopAnnouncementScrollsBack)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 10), 10, 1)) });
    show();
    waitForLoad();
    auto *bar = view->content()->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    NotificationCenter::shared().post(AppNotification::scrollTo);
    EXPECT_TRUE(kxtest::spinUntil([&] { return bar->value() == 0; }));
}

} // namespace
