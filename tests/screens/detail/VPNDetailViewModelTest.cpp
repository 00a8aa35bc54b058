// The VPN detail view model: the reload and what it settles, its failures, the connect
// decision tree for both kinds, disconnect and switch, and the connect timer.
#include "screens/detail/VPNDetailViewModel.h"

#include "app/bundle/AppConstants.h"
#include "app/repository/ServiceRepository.h"
#include "app/utility/Utility.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "screens/detail/VPNDetailTexts.h"
#include "tests/screens/detail/DetailFixture.h"
#include "vpn/types/ConnectionNotification.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::popupName;
using kxtest::Route;
using kxtest::runTask;
using kxtest::ServiceJson;
using kxtest::spinUntil;

namespace {

using Model = VPNDetailViewModel;
using Kind = PopupType::Kind;
using Status = VPNRadioViewStatus::Status;

const QString complete = QStringLiteral("Complete_VPN");
const QString listReset = QStringLiteral("List_Reset");
const QString closed = QStringLiteral("Push_Popup:close");

class VPNDetailViewModelTest : public kxtest::DetailFixture { };

TEST_F(VPNDetailViewModelTest, RadioKeepsItsInvariant)
{
    VPNRadioViewStatus radio;
    EXPECT_EQ(radio, (VPNRadioViewStatus { VPNType::openVPN, Status::select, Status::enable, true }));
    radio.type = VPNType::ikev2;
    radio.isEnable = false;
    radio.updateStatus();
    EXPECT_EQ(radio.ikev2, Status::select);
    EXPECT_EQ(radio.openVPN, Status::disable);
    radio.select(true);
    EXPECT_EQ(radio, (VPNRadioViewStatus { VPNType::openVPN, Status::select, Status::disable, false }));
}

TEST_F(VPNDetailViewModelTest, OpensCoveredAndSettlesOnTheFirstReload)
{
    Model &model = makeModel();
    EXPECT_TRUE(model.isShowIndicator());
    EXPECT_EQ(model.viewStatus(), Model::ViewStatus::content);
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::disconnect);
    const Duration start = clock.now();
    show(model);
    EXPECT_FALSE(model.isShowIndicator());
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1)) << "the indicator stays at least a second";
    ASSERT_TRUE(model.serviceData());
    EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("203.0.113.5"));
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
}

struct ReloadCase {
    const char *name;
    ServiceJson record;
    std::optional<QString> upSubID; // a VPN of this service is up
    VPNType upType;
    VPNType radioBefore;
    Model::ViewStatus viewStatus;
    Model::ButtonStatus button;
    bool isCurrent;
    VPNRadioViewStatus radio;
};

TEST_F(VPNDetailViewModelTest, ReloadSettlesTheScreen)
{
    ServiceJson ended;
    ended.ended = true;
    const VPNRadioViewStatus openFree { VPNType::openVPN, Status::select, Status::enable, true };
    const VPNRadioViewStatus ikevFree { VPNType::ikev2, Status::enable, Status::select, true };
    const VPNRadioViewStatus openLocked { VPNType::openVPN, Status::select, Status::disable, false };
    const ReloadCase cases[] = {
        { "no VPN", ServiceJson(), std::nullopt, VPNType::openVPN, VPNType::openVPN, Model::ViewStatus::content,
            Model::ButtonStatus::connect, false, openFree },
        { "ended, no VPN", ended, std::nullopt, VPNType::openVPN, VPNType::openVPN, Model::ViewStatus::noService,
            Model::ButtonStatus::serviceApply, false, openFree },
        { "ended, up here", ended, QStringLiteral("S1"), VPNType::openVPN, VPNType::openVPN,
            Model::ViewStatus::noService, Model::ButtonStatus::onlyDisconnect, true, openLocked },
        { "up here", ServiceJson(), QStringLiteral("S1"), VPNType::openVPN, VPNType::ikev2, Model::ViewStatus::content,
            Model::ButtonStatus::disconnect, true, openLocked },
        { "another service up", ServiceJson(), QStringLiteral("S2"), VPNType::openVPN, VPNType::ikev2,
            Model::ViewStatus::content, Model::ButtonStatus::connect, false, ikevFree },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn.currentVPN.reset();
        if (c.upSubID)
            vpn.setUp(c.upType, *c.upSubID);
        answer(c.record);
        Model &model = makeModel();
        model.setRadioIndex(c.radioBefore == VPNType::ikev2 ? 1 : 0);
        show(model);
        EXPECT_EQ(model.viewStatus(), c.viewStatus);
        EXPECT_EQ(model.buttonStatus(), c.button);
        EXPECT_EQ(model.isConnectedVPN(), c.upSubID.has_value());
        EXPECT_EQ(model.isCurrentVPN(), c.isCurrent);
        EXPECT_EQ(model.connectedSubID(), c.upSubID);
        EXPECT_EQ(model.radio(), c.radio);
        EXPECT_EQ(model.hasTimer(), c.isCurrent) << "a connected VPN of this service is timed";
    }
}

TEST_F(VPNDetailViewModelTest, ReloadFailures)
{
    // An API error other than unauthorized: the network-error routine (no tunnel: the popup).
    {
        answer(ServiceJson(), 500);
        Model &model = makeModel();
        show(model);
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::networkError) }));
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_EQ(model.viewStatus(), Model::ViewStatus::content);
    }
    // Unauthorized: logged out, back to the login screen.
    {
        log.clear();
        answer(ServiceJson(), 401);
        Model &model = makeModel();
        show(model);
        EXPECT_EQ(state->rootView(), RootStatus::login);
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_FALSE(keychain->getToken()) << "the stored login is gone";
        EXPECT_TRUE(log.popups().empty());
    }
    // A transport failure (nothing listens) with no VPN and no record: the error body, no button.
    // With a VPN in use the button stays a way out.
    for (const bool up : { false, true }) {
        SCOPED_TRACE(up ? "VPN up" : "no VPN");
        log.clear();
        vpn.currentVPN.reset();
        if (up)
            vpn.setUp(VPNType::ikev2, QStringLiteral("S9"));
        APIManager dead;
        dead.initialize(QStringLiteral("https://127.0.0.1:1"), QStringLiteral("A1"), QStringLiteral("R1"), *s_session,
            OSPlatform::macOS, false, *manager);
        Model &model = makeModel(QStringLiteral("S1"), &dead);
        show(model);
        EXPECT_EQ(model.viewStatus(), Model::ViewStatus::error);
        EXPECT_EQ(model.buttonStatus(), up ? Model::ButtonStatus::onlyDisconnect : Model::ButtonStatus::empty);
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_TRUE(log.popups().empty());
        models.pop_back(); // before `dead` goes
    }
}

TEST_F(VPNDetailViewModelTest, StoppedTunnelIsRecoveredAndTheRecordReloaded)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    s_api->setRoutes({ Route::on("GET", "/api/v2/app/service/S1").reply(502).reply(200, ServiceJson().body()) });
    Model &model = makeModel();
    show(model);
    EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), closed }));
    EXPECT_EQ(vpn.disconnects, 1);
    ASSERT_TRUE(model.serviceData()) << "the retry loaded the record";
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
    EXPECT_FALSE(model.isConnectedVPN());
    EXPECT_TRUE(model.radio().isEnable);
}

// ---- connect ---------------------------------------------------------------------------------

struct ConnectCase {
    const char *name;
    VPNType type;
    bool extensionActive;
    bool inUse; // the server counts the service connected somewhere
    std::optional<bool> deviceAnswer; // the duplicate-device popup's answer
    // expected
    int installs;
    bool attempts;
    QStringList popups;
};

TEST_F(VPNDetailViewModelTest, ConnectWithNoVPNUp)
{
    const ConnectCase cases[] = {
        { "OpenVPN", VPNType::openVPN, true, false, std::nullopt, 1, true, {} },
        { "IKEv2", VPNType::ikev2, true, false, std::nullopt, 0, true, {} },
        { "OpenVPN, extension off", VPNType::openVPN, false, false, std::nullopt, 1, false,
            { popupName(Kind::launchSysex) } },
        { "in use elsewhere, OK", VPNType::ikev2, true, true, true, 0, true, { popupName(Kind::duplicateDevice) } },
        { "in use elsewhere, Cancel", VPNType::openVPN, true, true, false, 0, false,
            { popupName(Kind::duplicateDevice) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        vpn.launchSysex = c.extensionActive;
        ServiceJson record;
        record.connectType = c.inUse ? QStringLiteral("connected") : QStringLiteral("disconnected");
        answer(record);
        Model &model = makeModel();
        show(model);
        model.setRadioIndex(c.type == VPNType::ikev2 ? 1 : 0);
        log.clear();

        runTask(model.perform(Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return !log.posted.empty() || vpn.waiting() == 1; }));
        if (c.deviceAnswer) {
            ASSERT_EQ(log.popupKinds(), std::vector<Kind>({ Kind::duplicateDevice }));
            lastPopup(Kind::duplicateDevice).answer()(*c.deviceAnswer);
        }
        if (c.attempts) {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; })) << "the attempt reaches the tunnel";
            EXPECT_EQ(vpn.holds[0]->isOpenVPN, c.type == VPNType::openVPN);
        } else {
            settle(50);
            EXPECT_TRUE(vpn.holds.empty());
        }
        EXPECT_EQ(vpn.installs, c.installs);
        QStringList popups;
        for (const auto &name : log.names())
            if (name.startsWith(QStringLiteral("Push_Popup")))
                popups << name;
        EXPECT_EQ(popups, c.popups);
        if (!c.extensionActive) {
            ASSERT_TRUE(spinUntil([&] { return log.count(complete) == 1; }));
            EXPECT_FALSE(ConnectionNotification::isSuccess(log.posted.back()));
            EXPECT_EQ(ConnectionNotification::publicIP(log.posted.back()), QString());
        }
        failAttempt(model);
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    }
}

TEST_F(VPNDetailViewModelTest, AttemptThatComesUpSettlesTheScreenAndSavesTheAddress)
{
    for (const VPNType type : { VPNType::openVPN, VPNType::ikev2 }) {
        SCOPED_TRACE(VPNType(type).rawValue().toStdString());
        vpn = kxtest::FakeVPNControl();
        vpn.upFor = std::chrono::seconds(5);
        Model &model = makeModel();
        show(model);
        model.setRadioIndex(type == VPNType::ikev2 ? 1 : 0);
        log.clear();
        runTask(model.perform(Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
        vpn.release(true);
        ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::disconnect; }));
        ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
        EXPECT_TRUE(model.isConnectedVPN());
        EXPECT_TRUE(model.isCurrentVPN());
        EXPECT_EQ(model.connectedSubID(), QStringLiteral("S1"));
        EXPECT_FALSE(model.radio().isEnable);
        EXPECT_EQ(model.radio().type, type);
        // Both kinds report the same address here: the tunnel's and the web API's agree.
        ASSERT_TRUE(model.serviceData());
        EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("198.51.100.7"));
        const auto stored = runTask(manager->serviceRepository()->getService());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->publicIP, QStringLiteral("198.51.100.7"));
        EXPECT_TRUE(model.hasTimer());
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    }
}

TEST_F(VPNDetailViewModelTest, SecondPressWhileTheFirstWaitsIsIgnored)
{
    Model &model = makeModel();
    show(model);
    runTask(model.perform(Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    const int checks = detailRequests();
    const int disconnects = vpn.disconnects;
    runTask(model.perform(Model::Action::connect));
    runTask(model.perform(Model::Action::disconnect));
    settle(50);
    EXPECT_EQ(vpn.holds.size(), 1u) << "one attempt only";
    EXPECT_EQ(detailRequests(), checks) << "no second server check";
    EXPECT_EQ(vpn.disconnects, disconnects);
    EXPECT_TRUE(model.isBusy());
    failAttempt(model);
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // Free again once the attempt has ended.
    const size_t holds = vpn.holds.size();
    runTask(model.perform(Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.holds.size() == holds + 1; }));
    failAttempt(model);
}

TEST_F(VPNDetailViewModelTest, ConnectWithNoRecordDoesNothing)
{
    Model &model = makeModel();
    show(model);
    answer(ServiceJson(), 500);
    log.clear();
    runTask(model.perform(Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    EXPECT_TRUE(log.posted.empty());
    EXPECT_FALSE(model.serviceData());
    EXPECT_TRUE(vpn.holds.empty());
}

// ---- disconnect and switch -----------------------------------------------------------------

TEST_F(VPNDetailViewModelTest, ConnectOnThisServicesVPNDisconnects)
{
    for (const auto action : { Model::Action::connect, Model::Action::disconnect }) {
        SCOPED_TRACE(int(action));
        vpn = kxtest::FakeVPNControl();
        vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
        Model &model = makeModel();
        show(model);
        ASSERT_EQ(model.buttonStatus(), Model::ButtonStatus::disconnect);
        log.clear();
        QString ipAtComplete = QStringLiteral("unset");
        QObject context;
        NotificationCenter::shared().observe(
            complete, &context, [&](const Notification &) { ipAtComplete = model.serviceData()->publicIP; });
        runTask(model.perform(action));
        ASSERT_TRUE(spinUntil([&] { return log.names().contains(closed); }));
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), complete, listReset, closed }));
        EXPECT_EQ(vpn.disconnects, 1);
        EXPECT_EQ(ipAtComplete, QString()) << "the record's address is cleared";
        ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::connect; }));
        EXPECT_FALSE(model.isConnectedVPN());
        EXPECT_TRUE(model.radio().isEnable);
        EXPECT_TRUE(model.connectDate().isEmpty());
        EXPECT_FALSE(model.hasTimer());
    }
}

TEST_F(VPNDetailViewModelTest, DisconnectAnsweredUnauthorizedLogsOut)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.needTerminated = true;
    Model &model = makeModel();
    show(model);
    s_api->setRoutes({ Route::on("POST", "/api/v2/app/terminated").reply(401) });
    log.clear();
    runTask(model.perform(Model::Action::disconnect));
    ASSERT_TRUE(spinUntil([&] { return state->rootView() == RootStatus::login; }));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    EXPECT_EQ(log.count(listReset), 0);
    // The indicator popup does not stay over the login screen.
    EXPECT_EQ(log.names().first(), popupName(Kind::disconnect));
    EXPECT_EQ(log.names().last(), closed);
}

struct SwitchCase {
    const char *name;
    bool duplicateOK;
    bool inUse;
    std::optional<bool> deviceAnswer;
    bool switches;
};

TEST_F(VPNDetailViewModelTest, ConnectWhileAnotherServiceIsUp)
{
    const SwitchCase cases[] = {
        { "Cancel", false, false, std::nullopt, false },
        { "OK, not in use", true, false, std::nullopt, true },
        { "OK, in use, OK", true, true, true, true },
        { "OK, in use, Cancel", true, true, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        vpn.setUp(VPNType::ikev2, QStringLiteral("S2"));
        answer(ServiceJson());
        Model &model = makeModel();
        show(model);
        ServiceJson record;
        record.connectType = c.inUse ? QStringLiteral("connected") : QStringLiteral("disconnected");
        answer(record);
        log.clear();
        runTask(model.perform(Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
        ASSERT_EQ(log.popupKinds(), std::vector<Kind>({ Kind::duplicateConnect }));
        EXPECT_EQ(lastPopup(Kind::duplicateConnect).subID(), QStringLiteral("S2"));
        lastPopup(Kind::duplicateConnect).answer()(c.duplicateOK);
        if (c.deviceAnswer) {
            ASSERT_TRUE(spinUntil([&] { return log.popupKinds().size() == 2; }));
            EXPECT_EQ(log.popupKinds().back(), Kind::duplicateDevice);
            lastPopup(Kind::duplicateDevice).answer()(*c.deviceAnswer);
        }
        if (c.switches) {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
            EXPECT_GE(vpn.disconnects, 1) << "the other service's VPN was stopped first";
            EXPECT_EQ(log.popupKinds().back(), Kind::disconnect);
            EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S1"));
            EXPECT_TRUE(vpn.holds[0]->isOpenVPN) << "the radio's protocol";
            failAttempt(model);
        } else {
            settle(50);
            EXPECT_EQ(vpn.disconnects, 0);
            EXPECT_TRUE(vpn.holds.empty());
            EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S2"));
        }
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    }
}

TEST_F(VPNDetailViewModelTest, SwitchWithoutARecordFails)
{
    vpn.setUp(VPNType::ikev2, QStringLiteral("S2"));
    Model &model = makeModel();
    show(model);
    runTask(model.perform(Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // The server check fails (the record goes); the reload after the failure works.
    s_api->setRoutes({ Route::on("GET", "/api/v2/app/service/S1").reply(500).reply(200, ServiceJson().body()) });
    const PopupType popup = lastPopup(Kind::duplicateConnect);
    log.clear();
    popup.answer()(true);
    ASSERT_TRUE(spinUntil([&] { return log.popupKinds().size() == 1 && !model.isBusy(); }));
    EXPECT_EQ(log.names(), QStringList({ complete, listReset, popupName(Kind::failConnect) }));
    EXPECT_EQ(vpn.disconnects, 0);
}

TEST_F(VPNDetailViewModelTest, PaymentAndIPChangePages)
{
    for (const char *type : { "dynamic", "static" }) {
        ServiceJson record;
        record.type = QString::fromLatin1(type);
        answer(record);
        Model &model = makeModel();
        show(model);
        runTask(model.perform(Model::Action::servicePayment));
    }
    Model &none = makeModel(QStringLiteral("S3"));
    runTask(none.perform(Model::Action::servicePayment));
    runTask(none.perform(Model::Action::ipChange));
    EXPECT_EQ(opened,
        QStringList({ AppConstants::servicePaymentURL(), AppConstants::paymentURL(), AppConstants::paymentURL(),
            AppConstants::ipChangeURL() }));
    EXPECT_TRUE(opened.last().endsWith(QStringLiteral("/my/ip-change")));
}

// ---- the connect timer and the status ------------------------------------------------------

TEST_F(VPNDetailViewModelTest, TimerCountsThisServicesConnectionOnly)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"), std::chrono::seconds(3725));
    vpn.status = VPNStatus::disconnected;
    Model &model = makeModel();
    show(model);
    ASSERT_FALSE(model.hasTimer());
    clock.setAutoAdvance(false);

    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::connected, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
    EXPECT_EQ(model.connectDate(), QStringLiteral("01:02:05"));
    EXPECT_EQ(model.vpnConnect(), Model::statusText(VPNStatus::connected));
    EXPECT_EQ(vpn.status, VPNStatus::connected) << "the status is written back";
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:06"); }));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:07"); }));

    // The screen goes: the timer stops, the text stays; a new connected status counts again.
    runTask(model.perform(Model::Action::cancelTimer));
    clock.advance(std::chrono::seconds(5));
    settle();
    EXPECT_EQ(model.connectDate(), QStringLiteral("01:02:07"));
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::connected, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:05"); }));

    // Reasserting: the timer stops and the text empties.
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::reasserting, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return model.connectDate().isEmpty(); }));
    EXPECT_EQ(model.vpnConnect(), Model::statusText(VPNStatus::connecting));
    EXPECT_FALSE(model.hasTimer());

    // Another service's connection is not timed on this screen.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S2"), std::chrono::seconds(60));
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::connected, std::nullopt }.post();
    settle();
    clock.advance(std::chrono::seconds(1));
    settle();
    EXPECT_FALSE(model.hasTimer());
    EXPECT_TRUE(model.connectDate().isEmpty());
    EXPECT_EQ(vpn.dateAsks, 2);
}

TEST_F(VPNDetailViewModelTest, FailedCompleteResetsTheButtonAndTheRadio)
{
    vpn.setUp(VPNType::ikev2, QStringLiteral("S1"));
    Model &model = makeModel();
    show(model);
    ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
    ASSERT_FALSE(model.radio().isEnable);
    vpn.currentVPN.reset();
    ConnectVPN::postComplete(false, QString());
    ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::connect; }));
    EXPECT_TRUE(model.radio().isEnable);
    EXPECT_TRUE(model.connectDate().isEmpty());
    EXPECT_FALSE(model.isConnectedVPN());
}

TEST_F(VPNDetailViewModelTest, SuccessfulCompleteWithoutAnAddressKeepsTheRecord)
{
    Model &model = makeModel();
    show(model);
    vpn.setUp(VPNType::ikev2, QStringLiteral("S1"));
    ConnectVPN::postComplete(true, QString());
    ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::disconnect; }));
    EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("203.0.113.5"));
    EXPECT_FALSE(runTask(manager->serviceRepository()->getService())) << "nothing to save";
    EXPECT_TRUE(model.hasTimer());
}

TEST_F(VPNDetailViewModelTest, ModelGoneWhileItsWorkWaits)
{
    Model &model = makeModel();
    show(model);
    runTask(model.perform(Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    ConnectVPN::postComplete(false, QString()); // a completion is on its way
    model.usecase().vpn().cancel();
    ASSERT_TRUE(spinUntil([&] { return !model.usecase().vpn().isRunning(); }));
    models.clear();
    settle(100);
    SUCCEED();
}

} // namespace

namespace {

TEST(VPNDetailTextsTest, RemainingTime)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01 12:00:00"), Qt::ISODate);
    const struct {
        const char *end;
        const char *shown;
    } cases[] = {
        { "2025-03-11 12:00:00", "10일" },
        { "2025-03-02 12:00:00", "1일" },
        { "2025-03-02 11:59:59", "23:59" },
        { "2025-03-01 12:05:30", "00:05" },
        { "2025-03-01 12:00:00", "00:00" },
        { "2024-01-01 00:00:00", "00:00" },
        { "2025/03/02", "" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(kx::VPNDetailTexts::remainingTime(QString::fromUtf8(c.end), now), QString::fromUtf8(c.shown))
            << c.end;
}

} // namespace
