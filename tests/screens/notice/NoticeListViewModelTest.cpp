// The notice list's view model against the fake web API on the virtual clock: paging as
// rows come into view, what a first answer shows, failures and refresh.
#include "screens/notice/NoticeListViewModel.h"

#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::noticesFrom;
using kxtest::pageBody;
using kxtest::popupName;
using kxtest::Route;
using kxtest::runTask;

namespace {

// Every route in these tests is keyed on this path, so the view model's list requests have to go
// to it to get a reply.
const QString noticePath = QStringLiteral("/api/v1/app/noti");

class NoticeListViewModelTest : public kxtest::ScreenFixture {
protected:
    // Makes one route per page, matched on the "page" query counted from 1, and each body carries
    // the same total and pages.size() as its page count. For example, three pages give routes for
    // page=1, 2 and 3, each saying there are 3 pages. A page number past the last has no route.
    void servePages(const QList<QList<NoticeModel>> &pages, qint64 total)
    {
        QList<Route> routes;
        for (int i = 0; i < pages.size(); ++i)
            routes << Route::on("GET", noticePath)
                          .whenQuery(QStringLiteral("page"), QString::number(i + 1))
                          .reply(200, pageBody(pages[i], total, pages.size()));
        s_api->setRoutes(routes);
    }
    // Collects the "page" query value of each logged request, in the order they were sent, so a
    // test can see which pages were asked for and how often. A request without a page item adds
    // nothing.
    QStringList requestedPages() const
    {
        QStringList out;
        for (const auto &request : s_api->requests())
            for (const auto &[name, value] : request.queryItems)
                if (name == QLatin1String("page"))
                    out << value;
        return out;
    }
    // Each call builds a new view model over the fixture's shared state, so cases run in a loop do
    // not carry pages over from one to the next.
    std::unique_ptr<NoticeListViewModel> model() { return std::make_unique<NoticeListViewModel>(shared()); }
    // Initializes api again with a new base URL and fixed token strings. The failure test uses
    // this to point at a port that refuses connections, then points back at the fake server.
    void pointAt(const QString &baseURL)
    {
        api.initialize(
            baseURL, QStringLiteral("A1"), QStringLiteral("R1"), *s_session, OSPlatform::macOS, false, *manager);
    }
};

// Serves 35 notices as pages of 15, 15 and 5.
TEST_F(NoticeListViewModelTest, PagesComeOneAtATimeNewestFirst)
{
    servePages({ noticesFrom(1, 15), noticesFrom(16, 15), noticesFrom(31, 5) }, 35);
    auto notices = model();
    // A new model reports the list state before anything has loaded.
    EXPECT_EQ(notices->viewStatus(), NoticeListViewModel::ViewStatus::list);
    // Records the time so the test can check that a refreshing first load takes at least one
    // second on the virtual clock.
    const Duration start = clock.now();
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1));
    EXPECT_EQ(notices->list().size(), 15);
    EXPECT_EQ(notices->pageData().totalCount, 35);
    EXPECT_EQ(notices->pageData().totalPage, 3);
    // page holds the next page to ask for, so it reads 2 once page 1 has landed.
    EXPECT_EQ(notices->pageData().page, 2);
    // The first request carries sort, size and page, in that order.
    EXPECT_EQ(s_api->requests().first().queryItems,
        (QList<std::pair<QString, QString>> { { "sort", "regDate,desc" }, { "size", "15" }, { "page", "1" } }));

    // The three further loads bring pages 2 and 3 (15 + 15 + 5 = 35 rows). The third load would
    // ask for page 4, which is past totalPage 3, so it sends nothing, and requestedPages stays 1,
    // 2, 3.
    runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
    runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
    runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
    EXPECT_EQ(notices->list().size(), 35);
    EXPECT_EQ(notices->list().last().no, 35);
    EXPECT_EQ(requestedPages(), QStringList({ "1", "2", "3" }));

    // A refresh starts again at page 1 and replaces the 35 rows with the first 15.
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    EXPECT_EQ(notices->list().size(), 15);
    EXPECT_EQ(notices->list().first().no, 1);
    EXPECT_EQ(requestedPages(), QStringList({ "1", "2", "3", "1" }));
}

TEST_F(NoticeListViewModelTest, AnEmptyPageEndsPagingWhateverTheTotalSays)
{
    // The total promises a hundred pages; the second one is empty.
    s_api->setRoutes({ Route::on("GET", noticePath)
                           .whenQuery(QStringLiteral("page"), QStringLiteral("1"))
                           .reply(200, pageBody(noticesFrom(1, 15), 1500, 100)),
        Route::on("GET", noticePath).reply(200, pageBody(QList<NoticeModel>(), 1500, 100)) });
    // The second route has no page condition, so any page after the first gets an empty body that
    // still claims 1500 notices over 100 pages.
    auto notices = model();
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    // After page 1, the claimed 100 pages leave more to fetch.
    EXPECT_TRUE(notices->rows().canFetchMore());
    // Only one of these three loads sends a request: the empty page 2 ends paging, and the next
    // two ask for nothing.
    for (int i = 0; i < 3; ++i)
        runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
    EXPECT_EQ(requestedPages(), QStringList({ "1", "2" }));
    EXPECT_FALSE(notices->rows().canFetchMore());
    EXPECT_EQ(notices->list().size(), 15);
    // A refresh starts the list anew, paging included.
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    // A refresh turns fetching back on and asks for page 1 again.
    EXPECT_TRUE(notices->rows().canFetchMore());
    EXPECT_EQ(requestedPages(), QStringList({ "1", "2", "1" }));
}

TEST_F(NoticeListViewModelTest, NoNoticesShowsTheEmptyStateAndAsksNoMore)
{
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(QList<NoticeModel>(), 0, 0)) });
    auto notices = model();
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    EXPECT_EQ(notices->viewStatus(), NoticeListViewModel::ViewStatus::empty);
    // page still moves on to 2 after an empty first page. With totalPage 0, the next load sends no
    // request, so the count stays at 1.
    EXPECT_EQ(notices->pageData().page, 2);
    EXPECT_EQ(notices->pageData().totalPage, 0);
    runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
    EXPECT_EQ(s_api->requestCount(), 1);
}

// One failure scenario. rowsFirst loads a good page before the failure, expected is the view
// status afterwards, and popup says whether a network-error popup is raised.
struct FailureCase {
    const char *name;
    bool rowsFirst;
    int status; // 0: the connection is refused (not a web-API error); 401 goes the same way as any web-API error
    NoticeListViewModel::ViewStatus expected;
    bool popup;
};

TEST_F(NoticeListViewModelTest, FailedPages)
{
    // With rows already on screen, a failure keeps the list state. With nothing loaded, it shows
    // the error state. All four cases raise the popup.
    const FailureCase cases[] = {
        { "server error, nothing loaded", false, 500, NoticeListViewModel::ViewStatus::error, true },
        { "refused token, nothing loaded", false, 401, NoticeListViewModel::ViewStatus::error, true },
        { "server error with rows", true, 500, NoticeListViewModel::ViewStatus::list, true },
        { "no connection, nothing loaded", false, 0, NoticeListViewModel::ViewStatus::error, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the request log so one case's requests are not counted in the next.
        s_api->clearLog();
        auto notices = model();
        if (c.rowsFirst) {
            s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 15), 30, 2)) });
            runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
        }
        // Drops anything logged while the good first page loaded, so only the failure's popups are
        // compared.
        log.clear();
        if (c.status) {
            s_api->setRoutes({ Route::on("GET", noticePath).reply(c.status, R"({"code":"E","message":"down"})") });
            runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
        } else {
            // Port 1 on the loopback address refuses the connection. Pointing back at the fake
            // server afterwards lets the later cases reach it.
            pointAt(QStringLiteral("https://127.0.0.1:1"));
            runTask(ViewModelTestAccess::requestList(*notices, false, noticeListPageSize));
            pointAt(s_api->baseURL().toString());
        }
        EXPECT_EQ(notices->viewStatus(), c.expected);
        // status returns to idle after a failure of either kind.
        EXPECT_EQ(notices->status(), APIStatus::idle);
        EXPECT_EQ(log.names(), c.popup ? QStringList({ popupName(PopupType::Kind::networkError) }) : QStringList());
        EXPECT_EQ(notices->list().size(), c.rowsFirst ? 15 : 0);
        // A failed page is asked for again next time.
        EXPECT_EQ(notices->pageData().page, c.rowsFirst ? 2 : 1);
    }
}

TEST_F(NoticeListViewModelTest, RetryAfterAStoppedTunnelThatBringsAnEmptyPageShowsTheEmptyState)
{
    // Sets up an OpenVPN tunnel whose status reply is "stop". The route answers 500 first and then
    // an empty page.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    s_api->setRoutes({ Route::on("GET", noticePath)
                           .reply(500, R"({"code":"E","message":"down"})")
                           .reply(200, pageBody(QList<NoticeModel>(), 0, 0)) });
    auto notices = model();
    // One load, after the 500 with a stopped tunnel, disconnects once and asks again. The retry's
    // empty page gives the empty state.
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(s_api->requestCount(), 2);
    EXPECT_EQ(notices->viewStatus(), NoticeListViewModel::ViewStatus::empty);
    EXPECT_EQ(notices->status(), APIStatus::idle);
}

TEST_F(NoticeListViewModelTest, RefreshResetsTheCountAndHoldsItsCoverASecond)
{
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 3), 3, 1)) });
    auto notices = model();
    runTask(ViewModelTestAccess::requestList(*notices, true, noticeListPageSize));
    // The new route answers with four notices in place of three.
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 4), 4, 1), {}, 200) });
    // With auto-advance off, the refresh stays in its wait until the clock is moved by hand.
    clock.setAutoAdvance(false);
    auto refresh = ViewModelTestAccess::refreshPage(*notices, true);
    settle();
    EXPECT_TRUE(notices->isShowIndicator());
    EXPECT_TRUE(notices->isRefresh());
    // The header's count is emptied as soon as the reload starts.
    EXPECT_EQ(notices->pageData().totalCount, 0);
    // The cover's second is the reload's one wait: the page under it is not held a second of its own.
    EXPECT_EQ(clock.sleepers(), 1);
    // The old rows stay until the new first page lands.
    EXPECT_EQ(notices->list().size(), 3);
    // Still covered at 999 ms, just short of the one-second hold.
    clock.advance(std::chrono::milliseconds(999));
    settle();
    EXPECT_TRUE(notices->isShowIndicator());
    // Turning auto-advance back on lets the held refresh finish, bringing the new count of 4 and
    // four rows.
    clock.setAutoAdvance(true);
    runTask(std::move(refresh));
    EXPECT_FALSE(notices->isShowIndicator());
    EXPECT_FALSE(notices->isRefresh());
    EXPECT_EQ(notices->list().size(), 4);
    EXPECT_EQ(notices->pageData().totalCount, 4);
}

TEST_F(NoticeListViewModelTest, RefreshDuringALoadSendsNothing)
{
    s_api->setRoutes({ Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 3), 3, 1), {}, 300) });
    auto notices = model();
    // A load is created before the refresh is run.
    auto load = ViewModelTestAccess::requestList(*notices, false, noticeListPageSize);
    // Refreshing while that load is pending leaves isRefresh false and adds no request: only the
    // load's one request is ever sent.
    runTask(ViewModelTestAccess::refreshPage(*notices, false));
    EXPECT_FALSE(notices->isRefresh());
    runTask(std::move(load));
    EXPECT_EQ(s_api->requestCount(), 1);
    EXPECT_EQ(notices->list().size(), 3);
}

// What the list screen shows moves only with its signal: the header's count (emptied as a reload
// starts), the list area and the end of paging would otherwise stay as they were.
TEST_F(NoticeListViewModelTest, EveryChangeTheScreenShowsIsTold)
{
    using Case = kxtest::ChangeCase<NoticeListViewModel>;
    // load(isRefresh) builds an action that runs one requestList on whichever model it is given.
    const auto load = [](bool isRefresh) {
        return [isRefresh](NoticeListViewModel &list) {
            runTask(ViewModelTestAccess::requestList(list, isRefresh, noticeListPageSize));
        };
    };
    // Each case has a name, a setup, an action, and the properties whose change signals must be
    // sent during the action.
    const Case cases[] = {
        { "the first page", [this](NoticeListViewModel &) { servePages({ noticesFrom(1, 15) }, 20); }, load(true),
            { "totalCount" } },
        { "an empty first page", [this](NoticeListViewModel &) { servePages({ {} }, 0); }, load(true),
            { "viewStatus", "pagingEnded" } },
        { "a failed first page",
            [](NoticeListViewModel &) {
                s_api->setRoutes({ Route::on("GET", noticePath).reply(500, R"({"code":"E","message":"down"})") });
            },
            load(true), { "viewStatus" } },
        { "a reload as it starts",
            [&](NoticeListViewModel &list) {
                servePages({ noticesFrom(1, 3) }, 3);
                load(true)(list);
                // The reload's page is held, so it cannot land (and set the count back) while the start is
                // watched, however slowly the events are handled.
                s_api->setRoutes(
                    { Route::on("GET", noticePath).reply(200, pageBody(noticesFrom(1, 3), 3, 1), {}, 2000) });
                // Stopping the clock keeps the reload waiting while its start is watched.
                clock.setAutoAdvance(false);
            },
            [this](NoticeListViewModel &list) {
                // settle lets the changes from the reload's start be delivered before they are
                // checked.
                list.refresh(true);
                settle();
            },
            { "totalCount", "isRefresh", "isShowIndicator" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = model();
        expectEveryChangeTold(*list, c);
        // A reload left running ends before its model goes.
        clock.setAutoAdvance(true);
        EXPECT_TRUE(kxtest::spinUntil([&] { return !list->isRefresh(); }));
    }
}

} // namespace
