// The VPN detail view model: the reload and what it settles, its failures, the connect
// decision tree for both kinds, disconnect and switch, and the connect timer.
#include "screens/detail/VPNDetailViewModel.h"

#include "app/bundle/AppConstants.h"
#include "app/repository/ServiceRepository.h"
#include "app/usecase/AccountUseCase.h"
#include "app/utility/Utility.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "screens/detail/VPNDetailTexts.h"
#include "tests/screens/detail/DetailFixture.h"
#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/types/ConnectionNotification.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::popupName;
using kxtest::Route;
using kxtest::runTask;
using kxtest::ServiceJson;
using kxtest::spinUntil;

namespace {

using Model = VPNDetailViewModel;
using Kind = PopupType::Kind;
using Status = VPNRadioViewStatus::Status;

// Names as log.names() records them: the completion notice, the list reset, and the popup close.
const QString complete = QStringLiteral("Complete_VPN");
const QString listReset = QStringLiteral("List_Reset");
const QString closed = QStringLiteral("Push_Popup:close");

class VPNDetailViewModelTest : public kxtest::DetailFixture { };

TEST_F(VPNDetailViewModelTest, RadioKeepsItsInvariant)
{
    VPNRadioViewStatus radio;
    // The fields run type, OpenVPN status, IKEv2 status, isEnable. By default OpenVPN is selected
    // and IKEv2 is still choosable.
    EXPECT_EQ(radio, (VPNRadioViewStatus { VPNType::openVPN, Status::select, Status::enable, true }));
    radio.type = VPNType::ikev2;
    radio.isEnable = false;
    // With isEnable false, updateStatus selects the chosen type's entry and disables the other.
    radio.updateStatus();
    EXPECT_EQ(radio.ikev2, Status::select);
    EXPECT_EQ(radio.openVPN, Status::disable);
    // After select(true) the radio is on OpenVPN. IKEv2 stays disabled because isEnable is still
    // false.
    radio.select(true);
    EXPECT_EQ(radio, (VPNRadioViewStatus { VPNType::openVPN, Status::select, Status::disable, false }));
}

// Before any reload the model shows the indicator with the content view and a disconnect button.
// The first reload clears the indicator, loads the record and settles the button on connect.
TEST_F(VPNDetailViewModelTest, OpensCoveredAndSettlesOnTheFirstReload)
{
    Model &model = makeModel();
    EXPECT_TRUE(model.isShowIndicator());
    EXPECT_EQ(model.viewStatus(), Model::ViewStatus::content);
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::disconnect);
    const Duration start = clock.now();
    show(model);
    EXPECT_FALSE(model.isShowIndicator());
    // The fixture's clock is the one the model waits on, so this measures how long the indicator
    // was kept up, not wall time.
    EXPECT_GE(clock.now() - start, std::chrono::seconds(1)) << "the indicator stays at least a second";
    ASSERT_TRUE(model.serviceData());
    EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("203.0.113.5"));
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
}

// One row of the reload table: the record served, which service's tunnel (if any) is up and of
// what kind, the radio chosen before the screen comes up, and what the screen must settle to.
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
    // Locked: a tunnel of this service is up, so its protocol is forced and the other entry is
    // disabled.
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
        // Without this reset, the previous case's tunnel would still be up for the next one.
        vpn.currentVPN.reset();
        if (c.upSubID)
            vpn.setUp(c.upType, *c.upSubID);
        // answer() replaces the routes, so this case's record is what the detail request returns.
        answer(c.record);
        Model &model = makeModel();
        // The radio is chosen before the reload. In "up here" IKEv2 is chosen but the running
        // OpenVPN tunnel forces openLocked. In "another service up" the IKEv2 choice stands,
        // because that tunnel is not this service's.
        model.setRadioIndex(c.radioBefore == VPNType::ikev2 ? 1 : 0);
        show(model);
        EXPECT_EQ(model.viewStatus(), c.viewStatus);
        EXPECT_EQ(model.buttonStatus(), c.button);
        EXPECT_EQ(model.isConnectedVPN(), c.upSubID.has_value());
        EXPECT_EQ(model.isCurrentVPN(), c.isCurrent);
        EXPECT_EQ(model.connectedSubID(), c.upSubID);
        EXPECT_EQ(model.radio(), c.radio);
        // The timer runs exactly when this service's own tunnel is up, so hasTimer follows
        // isCurrentVPN in every case.
        EXPECT_EQ(model.hasTimer(), c.isCurrent) << "a connected VPN of this service is timed";
    }
}

TEST_F(VPNDetailViewModelTest, ReloadFailures)
{
    // An API error other than unauthorized: the network-error routine (no tunnel: the popup), then the
    // first load's failure with no button.
    {
        // A 500 is an API error that is not unauthorized. It yields the network-error popup only,
        // the error view and no button.
        answer(ServiceJson(), 500);
        Model &model = makeModel();
        show(model);
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::networkError) }));
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_EQ(model.viewStatus(), Model::ViewStatus::error);
        EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::empty);
    }
    // Unauthorized: logged out, back to the login screen.
    {
        // The first block's popup must not count toward the second block's "no popups".
        log.clear();
        answer(ServiceJson(), 401);
        Model &model = makeModel();
        show(model);
        // A 401 drops the stored token and sends the root to login without raising any popup.
        EXPECT_EQ(state->rootView(), RootStatus::login);
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_FALSE(keychain->getToken()) << "the stored login is gone";
        EXPECT_TRUE(log.popups().empty());
    }
}

// No network (nothing listens) is what the network-error routine is for, as an API error is: the popup
// says so, and a screen that had its record keeps it and its button; a first load that found none shows
// its failure, with "disconnect" only for this service's own tunnel. A connect checked offline starts
// nothing.
TEST_F(VPNDetailViewModelTest, TransportFailuresGoThroughTheNetworkErrorRoutine)
{
    struct Case {
        const char *name;
        std::optional<QString> upSubID; // the sub-ID of the tunnel up
        bool hadRecord;
        Model::ViewStatus view;
        Model::ButtonStatus button;
    };
    const Case cases[] = {
        { .name = "no VPN, no record",
            .upSubID = std::nullopt,
            .hadRecord = false,
            .view = Model::ViewStatus::error,
            .button = Model::ButtonStatus::empty },
        { .name = "another VPN up, no record",
            .upSubID = QStringLiteral("S9"),
            .hadRecord = false,
            .view = Model::ViewStatus::error,
            .button = Model::ButtonStatus::empty },
        { .name = "this service's VPN up, no record",
            .upSubID = QStringLiteral("S1"),
            .hadRecord = false,
            .view = Model::ViewStatus::error,
            .button = Model::ButtonStatus::onlyDisconnect },
        { .name = "record shown, then offline",
            .upSubID = std::nullopt,
            .hadRecord = true,
            .view = Model::ViewStatus::content,
            .button = Model::ButtonStatus::connect },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // A new fake per case, so no tunnel or hold from an earlier case carries over.
        vpn = kxtest::FakeVPNControl();
        if (c.upSubID)
            vpn.setUp(VPNType::ikev2, *c.upSubID);
        // The model is built over this local APIManager, so the test can repoint its base URL
        // between calls. point() initializes it again with the same credentials and a new URL.
        APIManager switchable;
        const auto point = [&](const QString &url) {
            switchable.initialize(
                url, QStringLiteral("A1"), QStringLiteral("R1"), *s_session, OSPlatform::macOS, false, *manager);
        };
        // A case with a record first talks to the fake server. The others start at port 1 on the
        // loopback address, where nothing listens.
        point(c.hadRecord ? s_api->baseURL().toString() : QStringLiteral("https://127.0.0.1:1"));
        Model &model = makeModel(QStringLiteral("S1"), &switchable);
        show(model);
        if (c.hadRecord) {
            ASSERT_TRUE(model.serviceData());
            ASSERT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
            // The model now holds a record, and only from here do its calls fail at the transport.
            point(QStringLiteral("https://127.0.0.1:1"));
            log.clear();
            // This refresh fails offline. The record and the connect button must both survive it.
            runTask(ViewModelTestAccess::action(model, Model::Action::refresh));
        }
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::networkError) }));
        EXPECT_FALSE(model.isShowIndicator());
        EXPECT_EQ(model.viewStatus(), c.view);
        EXPECT_EQ(model.serviceData().has_value(), c.hadRecord);
        EXPECT_EQ(model.buttonStatus(), c.button);

        if (c.hadRecord) {
            log.clear();
            // A connect begins with a server check. Offline, that check raises the network-error
            // popup and starts no attempt, so the fake holds no connect.
            runTask(ViewModelTestAccess::action(model, Model::Action::connect));
            ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
            EXPECT_EQ(log.names(), QStringList({ popupName(Kind::networkError) }));
            EXPECT_TRUE(model.serviceData()) << "the record stays";
            EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
            EXPECT_TRUE(vpn.holds.empty()) << "nothing connects";
        }
        // The model refers to `switchable`, so it is destroyed first while the APIManager still
        // exists.
        models.pop_back(); // before `switchable` goes
    }
}

TEST_F(VPNDetailViewModelTest, StoppedTunnelIsRecoveredAndTheRecordReloaded)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    // The tunnel reports a stop while the fixture still counts it as up for S1, so the reload must
    // first stop it (one disconnect) and then load the record.
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    // The detail route answers 502 first and 200 on the next request. The second request is the
    // retry that loads the record.
    s_api->setRoutes({ Route::on("GET", "/api/v2/app/service/S1").reply(502).reply(200, ServiceJson().body()) });
    Model &model = makeModel();
    show(model);
    // Only the disconnect popup and its close appear: the 502 raises no network-error popup here.
    EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), closed }));
    EXPECT_EQ(vpn.disconnects, 1);
    ASSERT_TRUE(model.serviceData()) << "the retry loaded the record";
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::connect);
    EXPECT_FALSE(model.isConnectedVPN());
    EXPECT_TRUE(model.radio().isEnable);
}

// ---- connect ---------------------------------------------------------------------------------

struct ConnectCase {
    // One connect case from a state with no tunnel up: the protocol chosen, whether the system
    // extension is active, whether the server counts the service in use, and the answer to the
    // duplicate-device popup. It expects how many installs the fake saw, whether an attempt
    // reached the tunnel, and which popups were raised.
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
        { .name = "OpenVPN",
            .type = VPNType::openVPN,
            .extensionActive = true,
            .inUse = false,
            .deviceAnswer = std::nullopt,
            .installs = 1,
            .attempts = true,
            .popups = {} },
        { .name = "IKEv2",
            .type = VPNType::ikev2,
            .extensionActive = true,
            .inUse = false,
            .deviceAnswer = std::nullopt,
            .installs = 0,
            .attempts = true,
            .popups = {} },
        { .name = "OpenVPN, extension off",
            .type = VPNType::openVPN,
            .extensionActive = false,
            .inUse = false,
            .deviceAnswer = std::nullopt,
            .installs = 1,
            .attempts = false,
            .popups = { popupName(Kind::launchSysex) } },
        { .name = "in use elsewhere, OK",
            .type = VPNType::ikev2,
            .extensionActive = true,
            .inUse = true,
            .deviceAnswer = true,
            .installs = 0,
            .attempts = true,
            .popups = { popupName(Kind::duplicateDevice) } },
        { .name = "in use elsewhere, Cancel",
            .type = VPNType::openVPN,
            .extensionActive = true,
            .inUse = true,
            .deviceAnswer = false,
            .installs = 0,
            .attempts = false,
            .popups = { popupName(Kind::duplicateDevice) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        // launchSysex is what the fake reports for the extension. False makes the OpenVPN connect
        // stop at the launch-extension popup.
        vpn.launchSysex = c.extensionActive;
        ServiceJson record;
        // The server check reads connectType. "connected" means in use elsewhere, which raises the
        // duplicate-device question.
        record.connectType = c.inUse ? QStringLiteral("connected") : QStringLiteral("disconnected");
        answer(record);
        Model &model = makeModel();
        show(model);
        // The radio is set after the reload, so the reload cannot override the chosen protocol.
        model.setRadioIndex(c.type == VPNType::ikev2 ? 1 : 0);
        log.clear();

        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
        // Waits for the first visible effect: a notice or popup, or a connect held by the fake.
        ASSERT_TRUE(spinUntil([&] { return !log.posted.empty() || vpn.waiting() == 1; }));
        if (c.deviceAnswer) {
            ASSERT_EQ(log.popupKinds(), std::vector<Kind>({ Kind::duplicateDevice }));
            // answer() returns the popup's callback. Calling it with true or false stands for OK
            // or Cancel.
            lastPopup(Kind::duplicateDevice).answer()(*c.deviceAnswer);
        }
        // The installs column shows that the install step comes after the duplicate-device answer:
        // in the Cancel case OpenVPN is chosen, yet nothing is installed.
        if (c.attempts) {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; })) << "the attempt reaches the tunnel";
            EXPECT_EQ(vpn.holds[0]->isOpenVPN, c.type == VPNType::openVPN);
        } else {
            // Gives a wrongly started attempt time to reach the fake before the check that nothing
            // was held.
            settle(50);
            EXPECT_TRUE(vpn.holds.empty());
        }
        EXPECT_EQ(vpn.installs, c.installs);
        QStringList popups;
        // Only popups are compared. Other notices, such as the completion, are left out.
        for (const auto &name : log.names())
            if (name.startsWith(QStringLiteral("Push_Popup")))
                popups << name;
        EXPECT_EQ(popups, c.popups);
        // When the extension is off, the attempt still ends with a completion notice, marked
        // failed and with an empty address.
        if (!c.extensionActive) {
            ASSERT_TRUE(spinUntil([&] { return log.count(complete) == 1; }));
            EXPECT_FALSE(ConnectionNotification::isSuccess(log.posted.back()));
            EXPECT_EQ(ConnectionNotification::publicIP(log.posted.back()), QString());
        }
        // Fails any connect still held so the next case starts with no attempt. With none running,
        // it ends at once.
        failAttempt(model);
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    }
}

TEST_F(VPNDetailViewModelTest, AttemptThatComesUpSettlesTheScreenAndSavesTheAddress)
{
    for (const VPNType type : { VPNType::openVPN, VPNType::ikev2 }) {
        SCOPED_TRACE(VPNType(type).rawValue().toStdString());
        vpn = kxtest::FakeVPNControl();
        // The fake keeps the tunnel up for 5 s after a successful connect.
        vpn.upFor = std::chrono::seconds(5);
        Model &model = makeModel();
        show(model);
        model.setRadioIndex(type == VPNType::ikev2 ? 1 : 0);
        log.clear();
        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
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
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    // The counts taken while the first attempt waits. A second press must leave them unchanged.
    const int checks = detailRequests();
    const int disconnects = vpn.disconnects;
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    // A disconnect press during the attempt is ignored as well: no extra disconnect reaches the
    // fake.
    runTask(ViewModelTestAccess::action(model, Model::Action::disconnect));
    settle(50);
    EXPECT_EQ(vpn.holds.size(), 1u) << "one attempt only";
    EXPECT_EQ(detailRequests(), checks) << "no second server check";
    EXPECT_EQ(vpn.disconnects, disconnects);
    EXPECT_TRUE(model.isBusy());
    failAttempt(model);
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // Free again once the attempt has ended.
    const size_t holds = vpn.holds.size();
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.holds.size() == holds + 1; }));
    failAttempt(model);
}

TEST_F(VPNDetailViewModelTest, ConnectWithNoRecordDoesNothing)
{
    Model &model = makeModel();
    show(model);
    // The record loaded at show. The server check at connect then gets a 500.
    answer(ServiceJson(), 500);
    log.clear();
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // The failed check drops the record, posts nothing and starts no attempt.
    EXPECT_TRUE(log.posted.empty());
    EXPECT_FALSE(model.serviceData());
    EXPECT_TRUE(vpn.holds.empty());
}

// ---- disconnect and switch -----------------------------------------------------------------

TEST_F(VPNDetailViewModelTest, ConnectOnThisServicesVPNDisconnects)
{
    // On this service's own tunnel, the connect press and the disconnect press both stop the
    // tunnel with the same sequence of notices.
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
        // The observer reads the address when the completion notice arrives, showing what the
        // model held at that moment.
        NotificationCenter::shared().observe(
            complete, &context, [&](const Notification &) { ipAtComplete = model.serviceData()->publicIP; });
        runTask(ViewModelTestAccess::action(model, action));
        ASSERT_TRUE(spinUntil([&] { return log.names().contains(closed); }));
        // The order matters: the disconnect popup, then the completion, the list reset, and the
        // popup close.
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), complete, listReset, closed }));
        EXPECT_EQ(vpn.disconnects, 1);
        // The address is cleared before the completion is posted, not afterwards.
        EXPECT_EQ(ipAtComplete, QString()) << "the record's address is cleared";
        ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::connect; }));
        EXPECT_FALSE(model.isConnectedVPN());
        EXPECT_TRUE(model.radio().isEnable);
        EXPECT_TRUE(model.connectDate().isEmpty());
        EXPECT_FALSE(model.hasTimer());
    }
}

// A stop the tunnel host does not take leaves the tunnel up: the screen goes on showing it connected, says
// nothing of a disconnect, and the network-error popup replaces the disconnect popup. The button can be
// pressed again, and this service's connect time goes on counting.
TEST_F(VPNDetailViewModelTest, AStopTheHostRefusesLeavesTheScreenConnected)
{
    struct Case {
        const char *name;
        Model::Action action;
        std::optional<QString> upFor; // the service the running VPN names
        Model::ButtonStatus button;
    };
    const Case cases[] = {
        { "connect on this service's VPN", Model::Action::connect, QStringLiteral("S1"),
            Model::ButtonStatus::disconnect },
        { "disconnect", Model::Action::disconnect, QStringLiteral("S1"), Model::ButtonStatus::disconnect },
        { "connect while a VPN that names no service is up", Model::Action::connect, std::nullopt,
            Model::ButtonStatus::connect },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.setAutoAdvance(true);
        vpn = kxtest::FakeVPNControl();
        // The tunnel was up 3725 s before, so the timer has a time to count from.
        vpn.setUp(VPNType::openVPN, QStringLiteral("S1"), std::chrono::seconds(3725));
        // c.upFor replaces the tunnel's sub-ID. With nullopt the tunnel names no service, so the
        // screen offers connect, not disconnect.
        vpn.currentVPN->subID = c.upFor;
        // The fake refuses the stop: the tunnel stays up after the disconnect call.
        vpn.stopRefused = true;
        Model &model = makeModel();
        show(model);
        ASSERT_EQ(model.buttonStatus(), c.button);
        const QString address = model.serviceData()->publicIP;
        log.clear();
        runTask(ViewModelTestAccess::action(model, c.action));
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
        settle(50);
        // The network-error popup replaces the disconnect popup, and no completion or list reset
        // follows.
        EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), popupName(Kind::networkError) }));
        EXPECT_EQ(vpn.disconnects, 1);
        EXPECT_EQ(model.buttonStatus(), c.button);
        EXPECT_FALSE(model.isDisableButton()) << "the button stays off after the refused stop";
        EXPECT_TRUE(model.isConnectedVPN());
        // The screen keeps the tunnel's address because the tunnel never went down.
        EXPECT_EQ(model.serviceData()->publicIP, address) << "the tunnel's address stays";
        if (!c.upFor)
            continue; // another VPN's time is not this screen's
        EXPECT_FALSE(model.radio().isEnable) << "the protocol stays locked while the tunnel runs";
        // From here the test moves time itself, so the next change in the text comes from the one
        // second it adds.
        clock.setAutoAdvance(false);
        ASSERT_TRUE(model.hasTimer()) << "the connect time stopped with the refused stop";
        ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
        const QString shown = model.connectDate();
        clock.advance(std::chrono::seconds(1));
        // The text changes after exactly one added second, so the timer is still counting this
        // service's connection.
        EXPECT_TRUE(spinUntil([&] { return model.connectDate() != shown && !model.connectDate().isEmpty(); }));
    }
}

TEST_F(VPNDetailViewModelTest, DisconnectAnsweredUnauthorizedLogsOut)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    // With needTerminated set, the disconnect reports the stop to the server with POST terminated,
    // and here that call gets 401.
    vpn.needTerminated = true;
    Model &model = makeModel();
    show(model);
    s_api->setRoutes({ Route::on("POST", "/api/v2/app/terminated").reply(401) });
    log.clear();
    runTask(ViewModelTestAccess::action(model, Model::Action::disconnect));
    ASSERT_TRUE(spinUntil([&] { return state->rootView() == RootStatus::login; }));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // The 401 logs out before any list reset is posted.
    EXPECT_EQ(log.count(listReset), 0);
    // The indicator popup does not stay over the login screen.
    EXPECT_EQ(log.names().first(), popupName(Kind::disconnect));
    EXPECT_EQ(log.names().last(), closed);
}

// One switch case: the answer to the duplicate-connect popup, whether the server counts this
// service in use, the answer to the duplicate-device popup, whether the switch goes through, and
// whether the host refuses to stop the other service's tunnel.
struct SwitchCase {
    const char *name;
    bool duplicateOK;
    bool inUse;
    std::optional<bool> deviceAnswer;
    bool switches;
    bool stopRefused = false; // the host does not take the other service's stop
};

TEST_F(VPNDetailViewModelTest, ConnectWhileAnotherServiceIsUp)
{
    const SwitchCase cases[] = {
        { .name = "Cancel", .duplicateOK = false, .inUse = false, .deviceAnswer = std::nullopt, .switches = false },
        { .name = "OK, not in use",
            .duplicateOK = true,
            .inUse = false,
            .deviceAnswer = std::nullopt,
            .switches = true },
        { .name = "OK, in use, OK", .duplicateOK = true, .inUse = true, .deviceAnswer = true, .switches = true },
        { .name = "OK, in use, Cancel", .duplicateOK = true, .inUse = true, .deviceAnswer = false, .switches = false },
        { .name = "OK, not in use, the other's stop refused",
            .duplicateOK = true,
            .inUse = false,
            .deviceAnswer = std::nullopt,
            .switches = false,
            .stopRefused = true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        vpn.setUp(VPNType::ikev2, QStringLiteral("S2"));
        vpn.stopRefused = c.stopRefused;
        // The first reload sees the service free. The second answer only sets what the server
        // check reports at connect time.
        answer(ServiceJson());
        Model &model = makeModel();
        show(model);
        ServiceJson record;
        record.connectType = c.inUse ? QStringLiteral("connected") : QStringLiteral("disconnected");
        answer(record);
        log.clear();
        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
        // The model is not busy while the duplicate-connect question waits for its answer.
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
        ASSERT_EQ(log.popupKinds(), std::vector<Kind>({ Kind::duplicateConnect }));
        // The question names the other service, S2, whose tunnel is up.
        EXPECT_EQ(lastPopup(Kind::duplicateConnect).subID(), QStringLiteral("S2"));
        lastPopup(Kind::duplicateConnect).answer()(c.duplicateOK);
        if (c.deviceAnswer) {
            ASSERT_TRUE(spinUntil([&] { return log.popupKinds().size() == 2; }));
            EXPECT_EQ(log.popupKinds().back(), Kind::duplicateDevice);
            lastPopup(Kind::duplicateDevice).answer()(*c.deviceAnswer);
        }
        if (c.stopRefused) {
            // The other service's tunnel is still up: nothing starts over it, nothing says it went.
            ASSERT_TRUE(spinUntil([&] { return !model.isBusy() && log.popupKinds().back() == Kind::networkError; }));
            // One stop was tried and refused. S2 stays up and no attempt starts over it.
            EXPECT_EQ(vpn.disconnects, 1);
            EXPECT_TRUE(vpn.holds.empty());
            EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S2"));
            EXPECT_EQ(log.count(complete), 0);
        } else if (c.switches) {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
            // The other service's tunnel is stopped before the new attempt holds its connect. By
            // then the fake already counts S1 as the current service.
            EXPECT_GE(vpn.disconnects, 1) << "the other service's VPN was stopped first";
            EXPECT_EQ(log.popupKinds().back(), Kind::disconnect);
            EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S1"));
            // The radio was never touched, so its default, OpenVPN, decides the attempt's protocol
            // even though S2's tunnel was IKEv2.
            EXPECT_TRUE(vpn.holds[0]->isOpenVPN) << "the radio's protocol";
            failAttempt(model);
        } else {
            settle(50);
            // Cancelling at either popup stops nothing and starts nothing.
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
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    // The server check fails (the record goes); the reload after the failure works.
    s_api->setRoutes({ Route::on("GET", "/api/v2/app/service/S1").reply(500).reply(200, ServiceJson().body()) });
    const PopupType popup = lastPopup(Kind::duplicateConnect);
    log.clear();
    popup.answer()(true);
    ASSERT_TRUE(spinUntil([&] { return log.popupKinds().size() == 1 && !model.isBusy(); }));
    // The check fails before anything is stopped. The completion, the list reset and the
    // fail-connect popup follow, and S2's tunnel is not disconnected.
    EXPECT_EQ(log.names(), QStringList({ complete, listReset, popupName(Kind::failConnect) }));
    EXPECT_EQ(vpn.disconnects, 0);
}

TEST_F(VPNDetailViewModelTest, PaymentAndIPChangePages)
{
    // A dynamic record opens the service payment page. A static record opens the general payment
    // page.
    for (const char *type : { "dynamic", "static" }) {
        ServiceJson record;
        record.type = QString::fromLatin1(type);
        answer(record);
        Model &model = makeModel();
        show(model);
        runTask(ViewModelTestAccess::action(model, Model::Action::servicePayment));
    }
    // S3 is never shown, so it has no record. The payment press then falls to the general payment
    // page, and the IP change press opens its own page.
    Model &none = makeModel(QStringLiteral("S3"));
    runTask(ViewModelTestAccess::action(none, Model::Action::servicePayment));
    runTask(ViewModelTestAccess::action(none, Model::Action::ipChange));
    EXPECT_EQ(opened,
        QStringList({ AppConstants::servicePaymentURL(), AppConstants::paymentURL(), AppConstants::paymentURL(),
            AppConstants::ipChangeURL() }));
    EXPECT_TRUE(opened.last().endsWith(QStringLiteral("/my/ip-change")));
}

// ---- the connect timer and the status ------------------------------------------------------

TEST_F(VPNDetailViewModelTest, TimerCountsThisServicesConnectionOnly)
{
    // 3725 s is 1 h 2 min 5 s, so the text starts at "01:02:05". The status is disconnected during
    // the reload, so no timer starts there.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"), std::chrono::seconds(3725));
    vpn.status = VPNStatus::disconnected;
    Model &model = makeModel();
    show(model);
    ASSERT_FALSE(model.hasTimer());
    clock.setAutoAdvance(false);

    // Only the connected notice starts the timer. It reads the tunnel's connect time from the fake
    // and writes the status back to it.
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::connected, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
    EXPECT_EQ(model.connectDate(), QStringLiteral("01:02:05"));
    EXPECT_EQ(model.vpnConnect(), Model::vpnStatusText(VPNStatus::connected));
    EXPECT_EQ(vpn.status, VPNStatus::connected) << "the status is written back";
    // With the clock moved by hand, each added second adds one to the text: 01:02:05, then
    // 01:02:06, then 01:02:07.
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:06"); }));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:07"); }));

    // The screen goes: the timer stops, the text stays; a new connected status counts again.
    runTask(ViewModelTestAccess::action(model, Model::Action::cancelTimer));
    // With the timer cancelled, five more seconds leave the text at its last value.
    clock.advance(std::chrono::seconds(5));
    settle();
    EXPECT_EQ(model.connectDate(), QStringLiteral("01:02:07"));
    // A fresh connected notice starts counting again from the time the fake reports, which is
    // 01:02:05 again.
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::connected, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return model.connectDate() == QStringLiteral("01:02:05"); }));

    // Reasserting: the timer stops and the text empties.
    hostlink::VPNStatusNotice { QStringLiteral("profile"), VPNStatus::reasserting, std::nullopt }.post();
    ASSERT_TRUE(spinUntil([&] { return model.connectDate().isEmpty(); }));
    EXPECT_EQ(model.vpnConnect(), Model::vpnStatusText(VPNStatus::connecting));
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
    // This service's IKEv2 tunnel is up, so the reload starts the timer and locks the radio.
    vpn.setUp(VPNType::ikev2, QStringLiteral("S1"));
    Model &model = makeModel();
    show(model);
    ASSERT_TRUE(spinUntil([&] { return !model.connectDate().isEmpty(); }));
    ASSERT_FALSE(model.radio().isEnable);
    // The tunnel is gone before the failed completion arrives, so the screen returns to connect
    // with the radio free and the time cleared.
    vpn.currentVPN.reset();
    ConnectVPN::postComplete(false, QString());
    ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::connect; }));
    EXPECT_TRUE(model.radio().isEnable);
    EXPECT_TRUE(model.connectDate().isEmpty());
    EXPECT_FALSE(model.isConnectedVPN());
}

TEST_F(VPNDetailViewModelTest, SuccessfulCompleteWithoutAnAddressKeepsTheRecord)
{
    // The reload ran with no tunnel up. The tunnel appears only afterwards, so the completion
    // alone brings the screen to disconnect.
    Model &model = makeModel();
    show(model);
    vpn.setUp(VPNType::ikev2, QStringLiteral("S1"));
    ConnectVPN::postComplete(true, QString());
    ASSERT_TRUE(spinUntil([&] { return model.buttonStatus() == Model::ButtonStatus::disconnect; }));
    // An empty address in a successful completion leaves the record's address as it was and stores
    // nothing.
    EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("203.0.113.5"));
    EXPECT_FALSE(runTask(manager->serviceRepository()->getService())) << "nothing to save";
    EXPECT_TRUE(model.hasTimer());
}

// The screen follows the tunnel: when the attempt ends with the tunnel up, the screen says so before
// its reload (which takes a second or more) has even started, and offers no connect meanwhile.
TEST_F(VPNDetailViewModelTest, ScreenShowsTheTunnelUpAsSoonAsTheAttemptEnds)
{
    Model &model = makeModel();
    show(model);
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    // From here time moves only in the steps the loop takes, so the reload's wait cannot run
    // before the checks.
    clock.setAutoAdvance(false);
    const int reloads = detailRequests();
    vpn.release(true);
    // Time moves only as far as the attempt needs to end (its one-second polls).
    for (int i = 0; i < 50 && log.count(complete) == 0; ++i) {
        settle();
        if (log.count(complete) == 0)
            clock.advanceToNext();
    }
    ASSERT_EQ(log.count(complete), 1);
    settle();
    // The detail request count is the same as before release, so everything the screen shows here
    // comes from the completion itself.
    EXPECT_EQ(detailRequests(), reloads) << "the reload has not run yet";
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::disconnect);
    EXPECT_EQ(model.vpnConnect(), Model::vpnStatusText(VPNStatus::connected));
    EXPECT_TRUE(model.isCurrentVPN());
    EXPECT_EQ(model.serviceData()->publicIP, QStringLiteral("198.51.100.7"));
    clock.setAutoAdvance(true);
    // With time running again, the reload finishes and the button stays on disconnect.
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy() && !model.isShowIndicator(); }));
    EXPECT_EQ(model.buttonStatus(), Model::ButtonStatus::disconnect);
}

// Whether an attempt runs is the application's: a screen opened while one runs offers no action on the
// VPN and takes no press (the progress popup's cancel stops an attempt), and offers them again once the
// attempt has ended.
TEST_F(VPNDetailViewModelTest, ScreenOpenedWhileAnAttemptRunsOffersNoConnect)
{
    Model &first = makeModel();
    show(first);
    runTask(ViewModelTestAccess::action(first, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));

    // Both models share the fixture's attempt object, so the second sees the first model's attempt
    // as running.
    Model &second = makeModel();
    show(second);
    EXPECT_TRUE(second.isAttemptRunning());
    EXPECT_FALSE(second.canPressAction());
    // The press is ignored: the fake still holds a single connect.
    runTask(ViewModelTestAccess::action(second, Model::Action::connect));
    settle(50);
    EXPECT_EQ(vpn.holds.size(), 1u) << "the press is ignored";

    failAttempt(first);
    // Once the first model's attempt ends, the second model becomes free again and offers its
    // action.
    ASSERT_TRUE(spinUntil([&] { return !second.isBusy(); }));
    EXPECT_TRUE(second.canPressAction());
}

// The protocol list's index follows the protocol a running connection forces, so choosing the other
// row later is a change.
TEST_F(VPNDetailViewModelTest, RadioIndexFollowsTheRunningProtocol)
{
    struct Case {
        VPNType running;
        qint64 index;
        qint64 other;
        VPNType chosen;
    };
    const Case cases[] = {
        { .running = VPNType::ikev2, .index = 1, .other = 0, .chosen = VPNType::openVPN },
        { .running = VPNType::openVPN, .index = 0, .other = 1, .chosen = VPNType::ikev2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VPNType(c.running).rawValue().toStdString());
        vpn = kxtest::FakeVPNControl();
        vpn.setUp(c.running, QStringLiteral("S1"));
        Model &model = makeModel();
        show(model);
        EXPECT_EQ(model.radio().type, c.running);
        // Index 0 is OpenVPN and index 1 is IKEv2, the same mapping setRadioIndex uses in the
        // other tests.
        EXPECT_EQ(model.radioIndex(), c.index);
        // The tunnel went down elsewhere; the user picks the other protocol.
        vpn.currentVPN.reset();
        // The failed completion with no tunnel up unlocks the radio, so choosing the other index
        // changes the type.
        ConnectVPN::postComplete(false, QString());
        ASSERT_TRUE(spinUntil([&] { return model.radio().isEnable && !model.isShowIndicator(); }));
        model.setRadioIndex(c.other);
        EXPECT_EQ(model.radio().type, c.chosen);
    }
}

// A screen that goes while its attempt runs leaves the attempt running: it ends as it would have, its
// outcome is posted for the root view's popups, and the record of a service that came up is stored with
// its address. Run under ASan: the model dies while the attempt holds a connect or sleeps between polls,
// and a cancelled wait resumes its coroutine at once.
TEST_F(VPNDetailViewModelTest, AttemptOutlivesItsScreen)
{
    enum class Gone { holdingConnect, sleepingBetweenPolls };
    enum class End { up, fails, cancelled }; // cancelled: the progress popup's cancel, after the screen went
    struct Case {
        const char *name;
        Gone when;
        End end;
    };
    const Case cases[] = {
        { .name = "gone at connect, comes up", .when = Gone::holdingConnect, .end = End::up },
        { .name = "gone at connect, fails", .when = Gone::holdingConnect, .end = End::fails },
        { .name = "gone at connect, cancelled", .when = Gone::holdingConnect, .end = End::cancelled },
        { .name = "gone between polls, comes up", .when = Gone::sleepingBetweenPolls, .end = End::up },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        // The stored service is removed first, so any stored record afterwards comes from this
        // attempt.
        runTask(manager->serviceRepository()->deleteService());
        Model &model = makeModel();
        show(model);
        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
        log.clear();
        // For the between-polls case, the connect is released while time stands still, so the
        // attempt stops at its sleep before the first poll.
        if (c.when == Gone::sleepingBetweenPolls) {
            clock.setAutoAdvance(false);
            vpn.release(c.end == End::up);
            ASSERT_TRUE(spinUntil([&] { return clock.sleepers() > 0; })) << "the attempt sleeps before its poll";
        }
        // Destroying the model here happens while the attempt either holds a connect or sleeps.
        models.clear();
        settle();
        EXPECT_TRUE(attempts->isRunning()) << "the screen going cancels nothing";
        // A cancel is the posted cancel notice. Otherwise a case that is still holding its connect
        // is released now with the case's outcome.
        if (c.end == End::cancelled)
            NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        else if (c.when == Gone::holdingConnect)
            vpn.release(c.end == End::up);
        clock.setAutoAdvance(true);
        // Any connect the attempt retries is failed, so the loop ends once the attempt has
        // finished.
        ASSERT_TRUE(spinUntil([&] {
            if (vpn.waiting())
                vpn.release(false);
            return !attempts->isRunning();
        }));
        // The last connection status among everything posted since the log was cleared tells how
        // the attempt ended.
        std::optional<ConnectVPNStatus> last;
        for (const auto &n : log.posted)
            if (const auto status = ConnectionNotification::status(n))
                last = status;
        if (c.end == End::up) {
            EXPECT_EQ(last, ConnectVPNStatus::connected);
            // The record is stored after the attempt ends, so the test waits for it before reading
            // it.
            ASSERT_TRUE(spinUntil([&] { return runTask(manager->serviceRepository()->getService()).has_value(); }));
            const auto stored = runTask(manager->serviceRepository()->getService());
            EXPECT_EQ(stored->subID, QStringLiteral("S1"));
            EXPECT_EQ(stored->publicIP, QStringLiteral("198.51.100.7"));
            EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S1"));
        } else if (c.end == End::fails) {
            EXPECT_EQ(last, ConnectVPNStatus::disconnected) << "the failure is posted for the root's popup";
            EXPECT_FALSE(vpn.currentVPN) << "the attempt removed its VPN";
            EXPECT_FALSE(runTask(manager->serviceRepository()->getService()));
        } else {
            EXPECT_FALSE(last) << "a cancel posts no failure";
            EXPECT_FALSE(runTask(manager->serviceRepository()->getService()));
        }
    }
}

// A switch goes on when its screen goes while the other service's VPN is being stopped: the attempt
// starts, its own popup replaces the disconnect popup, and it ends.
TEST_F(VPNDetailViewModelTest, SwitchCompletesWithoutItsScreen)
{
    vpn.setUp(VPNType::ikev2, QStringLiteral("S2"));
    Model &model = makeModel();
    show(model);
    runTask(ViewModelTestAccess::action(model, Model::Action::connect));
    ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    clock.setAutoAdvance(false);
    // OK to the switch question. Time is moved by hand from here.
    lastPopup(Kind::duplicateConnect).answer()(true);
    // Time moves only until the other service's VPN is being stopped (past the extension's check).
    ASSERT_TRUE(spinUntil([&] {
        if (vpn.disconnects == 1)
            return clock.sleepers() > 0;
        clock.advanceToNext();
        return false;
    }));
    ASSERT_EQ(log.popupKinds().back(), Kind::disconnect);
    log.clear();
    // The screen goes at this point, and the switch must still start its attempt on its own.
    models.clear();
    settle();
    clock.setAutoAdvance(true);
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; })) << "the switch started its attempt";
    // The first notice after the screen went is the attempt's own connecting status.
    ASSERT_TRUE(ConnectionNotification::status(log.posted.front()));
    EXPECT_EQ(*ConnectionNotification::status(log.posted.front()), ConnectVPNStatus::connecting);
    vpn.release(true);
    ASSERT_TRUE(spinUntil([&] { return !attempts->isRunning(); }));
    EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S1"));
    EXPECT_EQ(log.count(complete), 1);
}

// Logout and quit end a running attempt without a word (no failure for the popups, no completion),
// then stop the VPN; a connect popup does not outlive the logout.
TEST_F(VPNDetailViewModelTest, LogoutAndQuitEndTheAttemptSilently)
{
    for (const bool quit : { true, false }) {
        SCOPED_TRACE(quit ? "quit" : "logout");
        vpn = kxtest::FakeVPNControl();
        // A stored token, so the logout has a login to end.
        keychain->setToken(QStringLiteral("R1"));
        Model &model = makeModel();
        show(model);
        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
        // A connect popup is up, to check that the logout takes it away.
        state->showPopup(PopupType::connect([] {}));
        log.clear();
        const int disconnects = vpn.disconnects;
        if (quit) {
            // Quitting ends the attempt and stops the VPN through the fake's quit path.
            runTask(attempts->endForQuit());
        } else {
            runTask(manager->accountUseCase().logout());
            state->resetForLogout();
            EXPECT_FALSE(state->isRootPopup()) << "the connect popup went with its attempt";
        }
        ASSERT_TRUE(spinUntil([&] { return !attempts->isRunning(); }));
        settle(50);
        // Neither way posts a connection status or a completion.
        EXPECT_EQ(log.count(QStringLiteral("Connect_VPN_Status")), 0);
        EXPECT_EQ(log.count(complete), 0);
        if (quit) {
            EXPECT_EQ(vpn.quitStops, 1);
            // The fake records which kind it was asked to stop first. It must be the kind of the
            // attempt's last connect.
            EXPECT_EQ(vpn.quitFirst, vpn.holds.back()->isOpenVPN ? VPNType::openVPN : VPNType::ikev2)
                << "the attempt's kind is stopped first";
        } else {
            // Logout stops the VPN through an ordinary disconnect: exactly one more.
            EXPECT_EQ(vpn.disconnects, disconnects + 1);
        }
        EXPECT_FALSE(vpn.currentVPN);
        models.clear();
        // The logout left the root on login, so the next case starts from the navigation root
        // again.
        state->setRootView(RootStatus::navigation);
    }
}

} // namespace

namespace {

TEST(VPNDetailTextsTest, RemainingTime)
{
    // Every case is measured from this fixed moment, so the shown text depends only on the end
    // time.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01 12:00:00"), Qt::ISODate);
    const struct {
        // At least a full day left shows the number of days with the day suffix. Less than a day
        // shows hours:minutes with the seconds dropped, so 23:59:59 left shows "23:59" and 5 min
        // 30 s shows "00:05". An end that is now or past shows "00:00". An end that does not
        // parse, or an empty one, shows nothing.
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

// What the screen shows moves only with its signal: the button, the status line and its colour
// follow the attempt and the tunnel, which change behind the model's back.
TEST_F(VPNDetailViewModelTest, EveryChangeTheScreenShowsIsTold)
{
    using Case = kxtest::ChangeCase<Model>;
    // Starts a connect and waits until the fake holds it, leaving the attempt running for the
    // case's step.
    const auto connecting = [this](Model &model) {
        runTask(ViewModelTestAccess::action(model, Model::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    };
    // Each case gives a name, a preparation, the step, and the property names expected to be
    // reported as changed by that step alone.
    const Case cases[] = {
        { "the first reload", {}, [this](Model &model) { show(model); },
            { "isShowIndicator", "buttonStatus", "serviceName", "publicIP", "remainPeriod", "endDate", "showsIPChange",
                "showsPayment", "canPressPaymentLink", "showsProtocol", "canConnectByShortcut" } },
        { "the protocol list opened", {},
            [](Model &model) { runTask(ViewModelTestAccess::action(model, Model::Action::toggleRadio)); },
            { "isShowRadio" } },
        { "IKEv2 chosen", [this](Model &model) { show(model); }, [](Model &model) { model.setRadioIndex(1); },
            { "protocolIndex", "protocolName" } },
        { "the account kind known", {}, [this](Model &) { state->setUserMemberType(MemberType::main); },
            { "isMainAccount" } },
        { "an attempt running", [this](Model &model) { show(model); }, connecting, { "canPressAction" } },
        { "an attempt ended in failure",
            [&](Model &model) {
                show(model);
                connecting(model);
            },
            [this](Model &model) {
                failAttempt(model);
                ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
            },
            { "canPressAction" } },
        // Last: the tunnel stays up.
        { "the tunnel up",
            [&](Model &model) {
                show(model);
                connecting(model);
            },
            [this](Model &model) {
                vpn.release(true);
                ASSERT_TRUE(spinUntil([&] {
                    return model.buttonStatus() == Model::ButtonStatus::disconnect && !model.isBusy()
                        && !model.isShowIndicator();
                }));
            },
            { "statusText", "statusColorRole", "buttonStatus", "isConnectedVPN", "isCurrentVPN",
                "canChooseProtocol" } },
    };
    // Every successful connect in these cases keeps the tunnel up for 5 s.
    vpn.upFor = std::chrono::seconds(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model &model = makeModel();
        expectEveryChangeTold(model, c);
        // A connect still held at the end of a case is failed, so the next case starts with no
        // attempt running.
        if (vpn.waiting())
            failAttempt(model);
    }
}

} // namespace
