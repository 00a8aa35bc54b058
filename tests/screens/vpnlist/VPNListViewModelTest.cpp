// The service list's view model against the fake web API on the virtual clock: paging and
// its guards, the three groups and the current row, the error paths, refresh and the
// announcements that the list is stale.
#include "screens/vpnlist/VPNListViewModel.h"

#include "app/repository/ServiceRepository.h"
#include "app/utility/AppNotification.h"
#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/types/ConnectionNotification.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::pageBody;
using kxtest::popupName;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;
using kxtest::serviceNo;
using kxtest::servicesFrom;

namespace {

// The service list's path, which every scripted route and request count below matches on.
const QString listPath = QStringLiteral("/api/v2/app/service");

// Reduces rows to their sub-IDs so the order inside each group compares as a plain string list.
QStringList subIDs(const QList<ServiceModel> &services)
{
    QStringList out;
    for (const auto &service : services)
        out << service.subID;
    return out;
}

class VPNListViewModelTest : public kxtest::ScreenFixture {
protected:
    /// Page `n` of the scripted pages answers `pages[n-1]`.
    void servePages(const QList<QList<ServiceModel>> &pages, qint64 total)
    {
        // Each route answers only its own page query value, and totalPages is the number of
        // scripted pages, so three pages report 3; a page that was not scripted finds no route.
        QList<Route> routes;
        for (int i = 0; i < pages.size(); ++i)
            routes << Route::on("GET", listPath)
                          .whenQuery(QStringLiteral("page"), QString::number(i + 1))
                          .reply(200, pageBody(pages[i], total, pages.size()));
        s_api->setRoutes(routes);
    }
    // The page values of the list requests in the order they were sent, so a test sees which pages
    // went out and that none was asked twice.
    QStringList requestedPages() const
    {
        QStringList out;
        for (const auto &request : s_api->requests())
            if (request.path == listPath)
                for (const auto &[name, value] : request.queryItems)
                    if (name == QLatin1String("page"))
                        out << value;
        return out;
    }
    // Each call builds a fresh view model over the fixture's shared parts, so cases in a loop
    // never share paging state.
    std::unique_ptr<VPNListViewModel> model() { return std::make_unique<VPNListViewModel>(shared()); }
    // Starts the API manager again on another base URL with the same tokens; the failure table
    // uses it to reach a port that refuses and then to come back.
    void pointAt(const QString &baseURL)
    {
        api.initialize(
            baseURL, QStringLiteral("A1"), QStringLiteral("R1"), *s_session, OSPlatform::macOS, false, *manager);
    }
};

// Serves S1 to S4 with S2 and S4 ended, to check that each group keeps the server's order.
TEST_F(VPNListViewModelTest, FirstPageSplitsActiveAndEndedInServerOrder)
{
    servePages({ { serviceNo(1), serviceNo(2, true), serviceNo(3), serviceNo(4, true) } }, 4);
    auto list = model();
    EXPECT_EQ(list->viewStatus(), VPNListViewModel::ViewStatus::list);
    const Duration start = clock.now();
    // A first page of size 10; afterwards the next page to ask for is 2.
    runTask(ViewModelTestAccess::requestList(*list, true, 10));

    EXPECT_EQ(subIDs(list->enableService()), QStringList({ "S1", "S3" }));
    EXPECT_EQ(subIDs(list->disableService()), QStringList({ "S2", "S4" }));
    EXPECT_TRUE(list->currentService().isEmpty());
    EXPECT_EQ(list->viewStatus(), VPNListViewModel::ViewStatus::list);
    EXPECT_EQ(list->status(), APIStatus::idle);
    EXPECT_EQ(list->pageData().totalCount, 4);
    EXPECT_EQ(list->pageData().totalPage, 1);
    EXPECT_EQ(list->pageData().page, 2);
    // A fast answer still lands only after a second.
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1));
    // Exactly one request, carrying page 1 and the size passed in.
    const auto sent = s_api->requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryItems, (QList<std::pair<QString, QString>> { { "page", "1" }, { "size", "10" } }));
}

// Only a page with no service at all gives the empty state; ended services alone still show the
// list.
TEST_F(VPNListViewModelTest, WhatAFirstAnswerShows)
{
    struct Case {
        const char *name;
        QList<ServiceModel> page;
        VPNListViewModel::ViewStatus expected;
    };
    const Case cases[] = {
        { "no services", {}, VPNListViewModel::ViewStatus::empty },
        { "only ended services", { serviceNo(1, true) }, VPNListViewModel::ViewStatus::list },
        { "active services", { serviceNo(1) }, VPNListViewModel::ViewStatus::list },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        servePages({ c.page }, c.page.size());
        auto list = model();
        runTask(ViewModelTestAccess::requestList(*list, true, 10));
        EXPECT_EQ(list->viewStatus(), c.expected);
    }
}

// Pages of 10, 10 and 2 rows out of 22: S1 to S21 are active, S22 is ended, and after three loads
// the next page is 4, past the 3 that were served.
TEST_F(VPNListViewModelTest, PagesFollowOneAnotherUntilTheLast)
{
    servePages({ servicesFrom(1, 10), servicesFrom(11, 10), { serviceNo(21), serviceNo(22, true) } }, 22);
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(list->enableService().size(), 21);
    EXPECT_EQ(list->enableService().last().subID, QStringLiteral("S21"));
    EXPECT_EQ(subIDs(list->disableService()), QStringList({ "S22" }));
    EXPECT_EQ(list->pageData().page, 4);
    // Past the last page nothing is sent.
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(requestedPages(), QStringList({ "1", "2", "3" }));

    // A refresh starts again at page 1 and replaces the rows.
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    EXPECT_EQ(list->enableService().size(), 10);
    EXPECT_TRUE(list->disableService().isEmpty());
    EXPECT_EQ(list->pageData().page, 2);
}

// A load-more while the model is still at its starting page asks for page 1, as a refresh would.
TEST_F(VPNListViewModelTest, LoadMoreBeforeAnyPageAsksForPageOne)
{
    servePages({ servicesFrom(1, 3) }, 3);
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(requestedPages(), QStringList({ "1" }));
    EXPECT_EQ(list->enableService().size(), 3);
}

TEST_F(VPNListViewModelTest, OneLoadAtATime)
{
    // One slow answer for every page, so the first load is still waiting when the second is made.
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 2), 2, 1), {}, 300) });
    auto list = model();
    // Both coroutines start as they are made; the second, made while the first waits for its
    // answer, must send nothing, which leaves one request in all.
    auto first = ViewModelTestAccess::requestList(*list, true, 10);
    auto second = ViewModelTestAccess::requestList(*list, true, 10);
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(s_api->requestCount(), 1);
}

// One case of the current row: the VPN in use (none if empty), its status, the service kept
// locally, and the expected current row, its address and the active rows.
struct CurrentCase {
    const char *name;
    std::optional<QString> currentSubID;
    VPNStatus status;
    std::optional<ServiceModel> stored;
    QStringList current;
    QString currentIP;
    QStringList active;
};

// A VPN in use takes its row out of the active group; off the page, only a locally kept service of
// the same sub-ID stands in for it, and a disconnected VPN's row shows no address.
TEST_F(VPNListViewModelTest, CurrentRow)
{
    const QString ip = QStringLiteral("203.0.113.1");
    const CurrentCase cases[] = {
        { "no VPN in use", std::nullopt, VPNStatus::disconnected, serviceNo(2), {}, {}, { "S1", "S2", "S3" } },
        { "connected service on the page", QStringLiteral("S2"), VPNStatus::connected, std::nullopt, { "S2" }, ip,
            { "S1", "S3" } },
        { "disconnected service on the page loses its address", QStringLiteral("S2"), VPNStatus::disconnected,
            std::nullopt, { "S2" }, QString(), { "S1", "S3" } },
        { "not on the page: the stored one of the same sub-ID", QStringLiteral("S9"), VPNStatus::connected,
            serviceNo(9), { "S9" }, ip, { "S1", "S2", "S3" } },
        { "not on the page: a stored one of another sub-ID is no current row", QStringLiteral("S9"),
            VPNStatus::connected, serviceNo(5), {}, {}, { "S1", "S2", "S3" } },
        { "not on the page, nothing stored", QStringLiteral("S9"), VPNStatus::connected, std::nullopt, {}, {},
            { "S1", "S2", "S3" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the locally kept service so a case never sees the one left by the case before it.
        runTask(manager->serviceRepository()->deleteService());
        if (c.stored)
            runTask(manager->serviceRepository()->setService(*c.stored));
        vpn.currentVPN.reset();
        if (c.currentSubID)
            vpn.currentVPN = CurrentVPN { VPNType::openVPN, *c.currentSubID, std::nullopt };
        vpn.status = c.status;
        servePages({ servicesFrom(1, 3) }, 3);
        auto list = model();
        runTask(ViewModelTestAccess::requestList(*list, true, 10));
        EXPECT_EQ(subIDs(list->currentService()), c.current);
        // The address is checked only where a current row exists.
        if (!list->currentService().isEmpty()) {
            EXPECT_EQ(list->currentService().first().publicIP, c.currentIP);
        }
        EXPECT_EQ(subIDs(list->enableService()), c.active);
    }
}

// S12 sits on page 2: after page 1 there is no current row; after page 2 it is S12 and 19 of the
// 20 rows stay active.
TEST_F(VPNListViewModelTest, CurrentRowMovesOutOfALaterPageAndStaysThere)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S12"));
    servePages({ servicesFrom(1, 10), servicesFrom(11, 10), servicesFrom(21, 5) }, 25);
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    EXPECT_TRUE(list->currentService().isEmpty());
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(subIDs(list->currentService()), QStringList({ "S12" }));
    EXPECT_EQ(list->enableService().size(), 19);
    // A further page keeps it: nothing is stored locally to stand in for it.
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(subIDs(list->currentService()), QStringList({ "S12" }));
    // 25 rows less S12 leave 24 active.
    EXPECT_EQ(list->enableService().size(), 24);
    EXPECT_FALSE(subIDs(list->enableService()).contains(QStringLiteral("S12")));
}

// The first page reports 20 rows on 2 pages, so the load-more that follows really asks the server.
TEST_F(VPNListViewModelTest, UnauthorizedLoadMoreKeepsTheRowsAndLogsOut)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 10), 20, 2)) });
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    s_api->setRoutes({ Route::on("GET", listPath).reply(401, R"({"code":"E401","message":"expired"})") });
    // A 401 on a load-more keeps the rows and the list view, leaves the status idle, sends the app
    // back to login and posts no popup.
    runTask(ViewModelTestAccess::requestList(*list, false, 10));
    EXPECT_EQ(list->enableService().size(), 10);
    EXPECT_EQ(list->viewStatus(), VPNListViewModel::ViewStatus::list);
    EXPECT_EQ(list->status(), APIStatus::idle);
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_EQ(log.count(AppNotification::pushPopup), 0);
}

// One failed load: whether a page of rows loads first, the HTTP status of the failure, and the
// view and notification names expected after it.
struct FailureCase {
    const char *name;
    bool rowsFirst;
    int status; // 0: the connection is refused (not a web-API error)
    VPNListViewModel::ViewStatus expected;
    QStringList popups;
};

// A failure with nothing loaded shows the error view; with rows already shown the list stays.
// Either way the network-error popup is posted once.
TEST_F(VPNListViewModelTest, FailedLoads)
{
    const QString networkError = popupName(PopupType::Kind::networkError);
    const FailureCase cases[] = {
        { "server error, nothing loaded", false, 500, VPNListViewModel::ViewStatus::error, { networkError } },
        { "server error with rows", true, 500, VPNListViewModel::ViewStatus::list, { networkError } },
        { "no connection, nothing loaded", false, 0, VPNListViewModel::ViewStatus::error, { networkError } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = model();
        if (c.rowsFirst) {
            s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 10), 20, 2)) });
            runTask(ViewModelTestAccess::requestList(*list, true, 10));
        }
        // Clears the log so only the failed load's notifications are compared.
        log.clear();
        if (c.status) {
            s_api->setRoutes({ Route::on("GET", listPath).reply(c.status, R"({"code":"E","message":"down"})") });
            runTask(ViewModelTestAccess::requestList(*list, false, 10));
        } else {
            // Nothing listens on port 1 of the loopback address, so the request fails without any
            // HTTP answer.
            pointAt(QStringLiteral("https://127.0.0.1:1"));
            runTask(ViewModelTestAccess::requestList(*list, false, 10));
            // Points back at the fake API so the next case and the teardown talk to it.
            pointAt(s_api->baseURL().toString());
        }
        EXPECT_EQ(list->viewStatus(), c.expected);
        EXPECT_EQ(list->status(), APIStatus::idle);
        EXPECT_EQ(log.names(), c.popups);
        EXPECT_EQ(list->enableService().size(), c.rowsFirst ? 10 : 0);
    }
}

TEST_F(VPNListViewModelTest, RetryAfterAStoppedTunnelThatBringsAnEmptyPageShowsTheEmptyState)
{
    // A VPN in use whose tunnel answers status with a stop, so the network-error routine
    // disconnects it and tries the load once more.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    // The route answers 500 to the first request and an empty page to the second.
    s_api->setRoutes({ Route::on("GET", listPath)
                           .reply(500, R"({"code":"E","message":"down"})")
                           .reply(200, pageBody(QList<ServiceModel>(), 0, 0)) });
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(s_api->requestCount(), 2);
    EXPECT_EQ(list->viewStatus(), VPNListViewModel::ViewStatus::empty);
    EXPECT_EQ(list->status(), APIStatus::idle);
    // The disconnect popup, then its close, as the routine handles the stopped tunnel before the
    // retry.
    EXPECT_EQ(log.names(), QStringList({ popupName(PopupType::Kind::disconnect), QStringLiteral("Push_Popup:close") }));
}

// The same stopped tunnel, but every answer is a 500: the retry is sent and fails too, and with
// nothing loaded the error view stays.
TEST_F(VPNListViewModelTest, FailedRetryWithNothingLoadedShowsTheError)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    s_api->setRoutes({ Route::on("GET", listPath).reply(500, R"({"code":"E","message":"down"})") });
    auto list = model();
    runTask(ViewModelTestAccess::requestList(*list, true, 10));
    EXPECT_EQ(s_api->requestCount(), 2);
    EXPECT_EQ(list->viewStatus(), VPNListViewModel::ViewStatus::error);
    EXPECT_EQ(list->status(), APIStatus::idle);
}

// Records the pair of flags at each change of either one.
TEST_F(VPNListViewModelTest, RefreshHoldsItsFlagsAtLeastASecond)
{
    servePages({ servicesFrom(1, 2) }, 2);
    auto list = model();
    QList<std::pair<bool, bool>> flags;
    auto record = [&] { flags << std::pair(list->isRefresh(), list->isShowIndicator()); };
    QObject::connect(list.get(), &ViewModel::isRefreshChanged, record);
    QObject::connect(list.get(), &ViewModel::isShowIndicatorChanged, record);
    const Duration start = clock.now();
    runTask(ViewModelTestAccess::refreshPage(*list, true));
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1));
    // The refresh flag rises, then the indicator; the indicator falls before the refresh flag, and
    // the whole run lasts at least a second on the virtual clock.
    EXPECT_EQ(
        flags, (QList<std::pair<bool, bool>> { { true, false }, { true, true }, { true, false }, { false, false } }));
    EXPECT_EQ(list->enableService().size(), 2);

    // Without the indicator only the refresh flag moves.
    flags.clear();
    runTask(ViewModelTestAccess::refreshPage(*list, false));
    EXPECT_EQ(flags, (QList<std::pair<bool, bool>> { { true, false }, { false, false } }));
}

// A load-more is already waiting on a slow answer when the refresh comes.
TEST_F(VPNListViewModelTest, RefreshDuringALoadSendsNothingButClearsItsFlags)
{
    s_api->setRoutes({ Route::on("GET", listPath).reply(200, pageBody(servicesFrom(1, 2), 2, 1), {}, 300) });
    auto list = model();
    auto load = ViewModelTestAccess::requestList(*list, false, 10);
    // The refresh returns at once, sends nothing and clears both flags it raised; the load already
    // running still brings its page.
    runTask(ViewModelTestAccess::refreshPage(*list, true));
    EXPECT_FALSE(list->isRefresh());
    EXPECT_FALSE(list->isShowIndicator());
    runTask(std::move(load));
    EXPECT_EQ(s_api->requestCount(), 1);
    EXPECT_EQ(list->enableService().size(), 2);
}

TEST_F(VPNListViewModelTest, StaleListAnnouncementsRefreshTwoSecondsLater)
{
    // Both announcements, one fresh model and one cleared request log each.
    for (const QString &name : { ConnectionNotification::listReset, AppNotification::listRefresh }) {
        SCOPED_TRACE(name.toStdString());
        s_api->clearLog();
        servePages({ servicesFrom(1, 2) }, 2);
        auto list = model();
        // Stops the clock's own advance so the 2-second wait can be stepped to the millisecond.
        clock.setAutoAdvance(false);
        NotificationCenter::shared().post(name);
        settle();
        // At 1999 ms nothing has started; the next millisecond starts a refresh that shows the
        // indicator.
        clock.advance(std::chrono::milliseconds(1999));
        settle();
        EXPECT_FALSE(list->isRefresh());
        clock.advance(std::chrono::milliseconds(1));
        settle();
        EXPECT_TRUE(list->isShowIndicator());
        clock.setAutoAdvance(true);
        // With the clock running again the refresh ends after exactly one request.
        ASSERT_TRUE(kxtest::spinUntil([&] { return !list->isRefresh(); }));
        EXPECT_EQ(s_api->requestCount(), 1);
        EXPECT_EQ(list->enableService().size(), 2);
    }
}

TEST_F(VPNListViewModelTest, AnnouncementAfterTheModelIsGoneDoesNothing)
{
    servePages({ servicesFrom(1, 2) }, 2);
    // The clock stands still, so the first announcement's wait is still pending when the model is
    // destroyed.
    clock.setAutoAdvance(false);
    auto list = model();
    NotificationCenter::shared().post(ConnectionNotification::listReset);
    settle();
    list.reset();
    clock.setAutoAdvance(true);
    // A second announcement comes after the model is gone.
    NotificationCenter::shared().post(AppNotification::listRefresh);
    settle();
    clock.advance(std::chrono::seconds(5));
    settle(50);
    // Five seconds on, well past the 2-second wait, not one request has gone out.
    EXPECT_EQ(s_api->requestCount(), 0);
}

// What the list screen shows moves only with its signal: the header's count, the list area and the
// end of paging would otherwise stay as they were.
TEST_F(VPNListViewModelTest, EveryChangeTheScreenShowsIsTold)
{
    using Case = kxtest::ChangeCase<VPNListViewModel>;
    // Makes a row's action that loads one page of 10, as a refresh or as a load-more.
    const auto load = [](bool isRefresh) {
        return [isRefresh](VPNListViewModel &list) { runTask(ViewModelTestAccess::requestList(list, isRefresh, 10)); };
    };
    // Each row names the properties its action must move. An empty page ends paging, a failed
    // first page changes the view, and a reload that brings a new total changes the count.
    const Case cases[] = {
        { "the first page", [this](VPNListViewModel &) { servePages({ servicesFrom(1, 4) }, 4); }, load(true),
            { "totalCount" } },
        { "an empty first page", [this](VPNListViewModel &) { servePages({ {} }, 0); }, load(true),
            { "viewStatus", "pagingEnded" } },
        { "an empty further page",
            [&](VPNListViewModel &list) {
                // A first page of 10 out of 30, then an empty second page: the load-more finds
                // nothing and paging ends.
                servePages({ servicesFrom(1, 10), {} }, 30);
                load(true)(list);
            },
            load(false), { "pagingEnded" } },
        { "a failed first page",
            [](VPNListViewModel &) {
                s_api->setRoutes({ Route::on("GET", listPath).reply(500, R"({"code":"E","message":"down"})") });
            },
            load(true), { "viewStatus" } },
        { "a reload with a new total",
            [&](VPNListViewModel &list) {
                servePages({ servicesFrom(1, 4) }, 4);
                load(true)(list);
                servePages({ servicesFrom(1, 6) }, 6);
            },
            [](VPNListViewModel &list) { runTask(ViewModelTestAccess::refreshPage(list, true)); }, { "totalCount" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so one case's rows and paging never leak into the next.
        auto list = model();
        expectEveryChangeTold(*list, c);
    }
}

} // namespace
