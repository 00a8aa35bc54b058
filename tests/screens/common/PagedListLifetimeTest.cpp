// Both paged lists going away while a page of theirs waits (on the server, answer or failure, on the minimum
// wait, on the loading cover, on the network-error routine's pause): meant for the sanitizer
// build. Nothing runs inside the destructor, the page's work ends, no page is asked for
// afterwards and a popup the routine raised still closes.
#include "screens/notice/NoticeListViewModel.h"
#include "screens/vpnlist/VPNListViewModel.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::noticesFrom;
using kxtest::pageBody;
using kxtest::Route;
using kxtest::runTask;
using kxtest::servicesFrom;

namespace {

// Chooses the model type, the endpoint and the first page's body.
enum class List { services, notices };
/// Where the page is when its list goes.
enum class Phase { onTheServer, failingOnTheServer, minimumWait, loadingCover, retryPause };

// One parameter row: which list, and where its page stands when the list is destroyed.
struct Case {
    const char *name;
    List list;
    Phase phase;
};

// Each list is paired with each of the five phases.
const Case cases[] = {
    { .name = "services, answer not back", .list = List::services, .phase = Phase::onTheServer },
    { .name = "services, failure not back", .list = List::services, .phase = Phase::failingOnTheServer },
    { .name = "services, answer back within the second", .list = List::services, .phase = Phase::minimumWait },
    { .name = "services, reload under its cover", .list = List::services, .phase = Phase::loadingCover },
    { .name = "services, stopped tunnel before the retry", .list = List::services, .phase = Phase::retryPause },
    { .name = "notices, answer not back", .list = List::notices, .phase = Phase::onTheServer },
    { .name = "notices, failure not back", .list = List::notices, .phase = Phase::failingOnTheServer },
    { .name = "notices, answer back within the second", .list = List::notices, .phase = Phase::minimumWait },
    { .name = "notices, reload under its cover", .list = List::notices, .phase = Phase::loadingCover },
    { .name = "notices, stopped tunnel before the retry", .list = List::notices, .phase = Phase::retryPause },
};

class PagedListLifetimeTest : public kxtest::ScreenFixture, public ::testing::WithParamInterface<Case> {
protected:
    static QString path(List list)
    {
        return list == List::services ? QStringLiteral("/api/v2/app/service") : QStringLiteral("/api/v1/app/noti");
    }
    static QByteArray firstPage(List list)
    {
        return list == List::services ? pageBody(servicesFrom(1, 3), 3, 1) : pageBody(noticesFrom(1, 3), 3, 1);
    }
    // A base-class pointer, so reset() destroys either list through ViewModel.
    std::unique_ptr<ViewModel> make(List list)
    {
        if (list == List::services)
            return std::make_unique<VPNListViewModel>(shared());
        return std::make_unique<NoticeListViewModel>(shared());
    }
    // loadingCover reloads with refreshPage(true); every other phase asks for the first page with
    // the list's own page size.
    static QCoro::Task<void> start(ViewModel &model, List list, Phase phase)
    {
        const bool cover = phase == Phase::loadingCover;
        if (list == List::services) {
            auto &services = static_cast<VPNListViewModel &>(model);
            return cover ? ViewModelTestAccess::refreshPage(services, true)
                         : ViewModelTestAccess::requestList(services, true, VPNListViewModel::pageSize);
        }
        auto &notices = static_cast<NoticeListViewModel &>(model);
        return cover ? ViewModelTestAccess::refreshPage(notices, true)
                     : ViewModelTestAccess::requestList(notices, true, noticeListPageSize);
    }
    /// Real time for the loopback server to answer, the virtual clock standing still.
    static void letTheServerAnswer()
    {
        // The predicate is never true, so this spins the full 150 ms of real time.
        kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(150));
    }
};

TEST_P(PagedListLifetimeTest, ListGoneWhileItsPageWaits)
{
    const Case &c = GetParam();
    // The virtual clock stands still, so minimum waits and pauses cannot end before the model is
    // destroyed.
    clock.setAutoAdvance(false);
    // A stopped tunnel plus a 500 reply sends the page into recovery. The wait below holds until
    // the disconnect is made and the routine sleeps before its retry.
    if (c.phase == Phase::retryPause) {
        vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
        vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
        s_api->setRoutes({ Route::on("GET", path(c.list)).reply(500, R"({"code":"E","message":"down"})") });
    } else if (c.phase == Phase::failingOnTheServer) {
        // The failure is held 300 ms on the server, like the answer in onTheServer, so it is still
        // out when the list goes.
        s_api->setRoutes({ Route::on("GET", path(c.list)).reply(500, R"({"code":"E","message":"down"})", {}, 300) });
    } else {
        // minimumWait and loadingCover are answered at once; letTheServerAnswer then lets the
        // reply arrive while the page still waits on the clock.
        const int delay = c.phase == Phase::onTheServer ? 300 : 0;
        s_api->setRoutes({ Route::on("GET", path(c.list)).reply(200, firstPage(c.list), {}, delay) });
    }
    auto model = make(c.list);
    auto page = start(*model, c.list, c.phase);
    ASSERT_TRUE(kxtest::spinUntil([&] { return s_api->requestCount() == 1; }));
    if (c.phase == Phase::retryPause)
        ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.disconnects == 1 && clock.sleepers() > 0; }));
    else if (c.phase != Phase::onTheServer && c.phase != Phase::failingOnTheServer)
        letTheServerAnswer();

    // The list goes first; only then does the clock run, and the page's work is driven to its end.
    model.reset();
    clock.setAutoAdvance(true);
    runTask(std::move(page));
    settle();
    letTheServerAnswer();

    // Exactly one request: the page's own. A second would mean the dead list asked again, for
    // example from a retry.
    EXPECT_EQ(s_api->requestCount(), 1) << "a page was asked for after its list had gone";
    const auto popups = log.popupKinds();
    // Any popup the routine raised must end closed, which the log shows as a final empty kind.
    if (!popups.empty())
        EXPECT_EQ(popups.back(), PopupType::Kind::empty) << "a popup the list raised stayed up";
}

// gtest names allow letters, digits and underscores only, so each run of other characters becomes
// one underscore: "services, answer not back" becomes "services_answer_not_back".
INSTANTIATE_TEST_SUITE_P(
    Lists, PagedListLifetimeTest, ::testing::ValuesIn(cases), [](const ::testing::TestParamInfo<Case> &info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("_"));
        return name.toStdString();
    });

} // namespace
