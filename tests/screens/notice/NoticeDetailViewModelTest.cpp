// The notice detail's view model against the fake web API on the virtual clock.
#include "screens/notice/NoticeDetailViewModel.h"

#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::noticeDetailBody;
using kxtest::popupName;
using kxtest::Route;
using kxtest::runTask;

namespace {

const QString detailPath = QStringLiteral("/api/v1/app/noti/7");

// Each test builds its own models on the fixture's virtual clock, fake web API, popup log and
// tunnel stub; the loops below clear the log and request record themselves so that cases do not
// see each other's traffic.
class NoticeDetailViewModelTest : public kxtest::ScreenFixture {
protected:
    // A fresh model for notice 7, the id in detailPath, built on the fixture's shared services;
    // held by unique_ptr so a test can destroy it in the middle of a load.
    std::unique_ptr<NoticeDetailViewModel> model() { return std::make_unique<NoticeDetailViewModel>(7, shared()); }
    // Sets a single route that answers the detail with a fixed notice; delayMs holds the reply
    // back on the clock so a load can be kept in flight.
    void answer(int delayMs = 0)
    {
        s_api->setRoutes({ Route::on("GET", detailPath)
                               .reply(200,
                                   noticeDetailBody(QStringLiteral("점검 안내"), QStringLiteral("2024-05-01 10:00:00"),
                                       QStringLiteral("<p>본문</p>")),
                                   {}, delayMs) });
    }
};

TEST_F(NoticeDetailViewModelTest, LoadHoldsTheCoverASecondAndKeepsTheNotice)
{
    answer();
    auto detail = model();
    // The reply comes at once (delay 0), so the clock's move across the refresh is the cover's own
    // hold of at least a second.
    const Duration start = clock.now();
    runTask(ViewModelTestAccess::refreshPage(*detail, true));
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(detail->data());
    EXPECT_EQ(detail->data()->title, QStringLiteral("점검 안내"));
    EXPECT_EQ(detail->data()->content, QStringLiteral("<p>본문</p>"));
    EXPECT_FALSE(detail->isShowIndicator());
    EXPECT_FALSE(detail->isRefresh());
    EXPECT_EQ(detail->status(), APIStatus::idle);
    EXPECT_EQ(s_api->requestCount(), 1);
}

TEST_F(NoticeDetailViewModelTest, SecondRefreshWhileOneRunsSendsNothing)
{
    answer(300);
    auto detail = model();
    // The first load's task is kept unfinished while a second refresh is run to its end; the
    // single request counted later shows the second one sent nothing.
    auto first = ViewModelTestAccess::refreshPage(*detail, true);
    runTask(ViewModelTestAccess::refreshPage(*detail, false));
    EXPECT_FALSE(detail->isRefresh());
    runTask(std::move(first));
    EXPECT_EQ(s_api->requestCount(), 1);
    EXPECT_TRUE(detail->data());
}

TEST_F(NoticeDetailViewModelTest, Failures)
{
    struct Case {
        const char *name;
        bool withIndicator;
        bool noNetwork; // nothing listens, instead of an error answer
        QStringList popups;
    };
    const QString networkError = popupName(PopupType::Kind::networkError);
    // Only a load under the cover reports its failure with a popup; a pulled reload stays silent,
    // and an unreachable server gets the same popup as an error answer.
    const Case cases[] = {
        { "with the cover: one network-error popup", true, false, { networkError } },
        { "no network, with the cover: the same popup", true, true, { networkError } },
        { "pulled reload: silent", false, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Routes, request record and popup log are reset for each case, since the fixture lives
        // across the whole loop.
        s_api->setRoutes({ Route::on("GET", detailPath).reply(500, R"({"code":"E","message":"down"})") });
        s_api->clearLog();
        log.clear();
        auto detail = model();
        const QString server = s_api->baseURL().toString();
        // Re-initializes the API client against another base URL; port 1 on the loopback address
        // has nothing listening, so the noNetwork case never reaches the fake server.
        const auto pointAt = [&](const QString &url) {
            api.initialize(
                url, QStringLiteral("A1"), QStringLiteral("R1"), *s_session, OSPlatform::macOS, false, *manager);
        };
        if (c.noNetwork)
            pointAt(QStringLiteral("https://127.0.0.1:1"));
        runTask(ViewModelTestAccess::refreshPage(*detail, c.withIndicator));
        // The client is pointed back at the fake server before the recovery refresh, or that
        // refresh would fail too.
        pointAt(server);
        EXPECT_EQ(log.names(), c.popups);
        EXPECT_FALSE(detail->data());
        EXPECT_FALSE(detail->isShowIndicator());
        EXPECT_FALSE(detail->isRefresh());
        // The next refresh asks again.
        answer();
        runTask(ViewModelTestAccess::refreshPage(*detail, false));
        EXPECT_TRUE(detail->data());
        // In the noNetwork case the failed attempt never reached the fake server, so only the
        // recovery request is counted: 1 instead of 2.
        EXPECT_EQ(s_api->requestCount(), c.noNetwork ? 1 : 2);
    }
}

TEST_F(NoticeDetailViewModelTest, StoppedTunnelIsRecoveredAndTheNoticeAskedAgain)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    // The tunnel reports itself stopped, which sends the failure down the recovery path rather
    // than straight to the error popup.
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    // The first request is answered 500 and the next one 200, so the notice arrives only if the
    // routine asks again after recovering.
    s_api->setRoutes({ Route::on("GET", detailPath)
                           .reply(500, R"({"code":"E","message":"down"})")
                           .reply(200,
                               noticeDetailBody(
                                   QStringLiteral("t"), QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("c"))) });
    auto detail = model();
    runTask(ViewModelTestAccess::refreshPage(*detail, true));
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(s_api->requestCount(), 2);
    EXPECT_TRUE(detail->data());
    // The disconnect popup is shown during recovery and then closed once the notice has arrived.
    EXPECT_EQ(log.names(), QStringList({ popupName(PopupType::Kind::disconnect), QStringLiteral("Push_Popup:close") }));
}

TEST_F(NoticeDetailViewModelTest, GoneWhileItsNoticeLoads)
{
    // Where the load is when the screen goes: on the server, under the cover (answered, the
    // clock standing), in the network-error routine's pause before its retry.
    enum class Phase { onTheServer, underTheCover, retryPause };
    for (const Phase phase : { Phase::onTheServer, Phase::underTheCover, Phase::retryPause }) {
        SCOPED_TRACE(int(phase));
        s_api->clearLog();
        log.clear();
        // With auto-advance off, the cover's second and any retry pause pass only when the test
        // moves the clock itself.
        clock.setAutoAdvance(false);
        if (phase == Phase::retryPause) {
            vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
            vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
            s_api->setRoutes({ Route::on("GET", detailPath).reply(500, R"({"code":"E","message":"down"})") });
        } else {
            answer(phase == Phase::onTheServer ? 300 : 0);
        }
        auto detail = model();
        auto load = ViewModelTestAccess::refreshPage(*detail, true);
        // Wait until the load's request has reached the fake server.
        ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() == 1; }));
        if (phase == Phase::retryPause) {
            // The failure is handled once the cover's second is over.
            kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(150));
            // Ending the cover's second lets the 500 be handled; sleepers above zero marks the
            // routine waiting in its pause before the retry.
            clock.advance(std::chrono::seconds(1));
            ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.disconnects == 1 && clock.sleepers() > 0; }));
        } else if (phase == Phase::underTheCover)
            kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(150));

        // The model is destroyed mid-load; the clock is then let run and the orphaned task
        // finished, so any retry it would make shows in the count.
        detail.reset();
        clock.setAutoAdvance(true);
        runTask(std::move(load));
        settle();
        EXPECT_EQ(s_api->requestCount(), 1) << "the notice was asked for again after its screen had gone";
        const auto popups = log.popupKinds();
        // Any popup the routine raised must have been followed by an empty one, meaning it was
        // taken down.
        if (!popups.empty())
            EXPECT_EQ(popups.back(), PopupType::Kind::empty) << "the routine's popup stayed up";
    }
}

// What the page shows moves only with its signal: the header and the body are made from it.
TEST_F(NoticeDetailViewModelTest, EveryChangeThePageShowsIsTold)
{
    using Case = kxtest::ChangeCase<NoticeDetailViewModel>;
    // Builds a change step that runs a refresh, with or without the cover, to its end.
    const auto reload = [](bool withIndicator) {
        return [withIndicator](
                   NoticeDetailViewModel &detail) { runTask(ViewModelTestAccess::refreshPage(detail, withIndicator)); };
    };
    // Each case gives a name, a setup step, the step whose changes are watched, and the properties
    // expected to announce a change.
    const Case cases[] = {
        { "the notice received", [this](NoticeDetailViewModel &) { answer(); }, reload(true),
            { "hasData", "title", "registDate", "content" } },
        { "a reload with a new title",
            [&](NoticeDetailViewModel &detail) {
                answer();
                reload(true)(detail);
                s_api->setRoutes(
                    { Route::on("GET", detailPath)
                            .reply(200,
                                noticeDetailBody(QStringLiteral("점검 연장"), QStringLiteral("2024-05-02 10:00:00"),
                                    QStringLiteral("<p>본문</p>"))) });
            },
            reload(false), { "title", "registDate" } },
        { "the cover while it loads",
            [this](NoticeDetailViewModel &) {
                answer();
                // The stopped clock keeps the cover's second from ending, so the indicator and
                // refresh flags stay raised while the changes are checked.
                clock.setAutoAdvance(false);
            },
            [this](NoticeDetailViewModel &detail) {
                // refresh is not awaited here; settle only lets it start and raise its flags.
                detail.refresh(true);
                settle();
            },
            { "isShowIndicator", "isRefresh" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = model();
        expectEveryChangeTold(*detail, c);
        // A reload left running ends before its model goes.
        clock.setAutoAdvance(true);
        // Letting the clock run ends any refresh still open, such as the stopped one of the cover
        // case, before the model is destroyed.
        EXPECT_TRUE(kxtest::spinUntil([&] { return !detail->isRefresh(); }));
    }
}

} // namespace
