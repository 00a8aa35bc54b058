// Connect attempts against fakes of the VPN manager and the web API, on a virtual clock.
#include "vpn/connect/ConnectVPN.h"

#include "api/base/APIClientError.h"
#include "platform/async/Clock.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/PlatformError.h"
#include "tests/support/RunTask.h"
#include "tunnel/settings/OpenVPNError.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/ikev2/IKEv2Error.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNConnectError.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;

namespace {

using Reply = std::optional<OpenVPNMessageResponse>;

class FakeVPN : public VPNControl {
public:
    std::function<Reply(int poll)> statusReply = [](int) { return Reply(OpenVPNMessageResponse::idle()); };
    std::optional<VPNStatus> tunnelStatus = VPNStatus::disconnected;
    std::optional<VPNStatus> ikev2Status = VPNStatus::disconnected;
    std::function<void()> onLoad = [] {};
    std::function<void()> onConnect = [] {};
    std::function<void()> onStopAndRemove = [] {};
    QString publicIP = QStringLiteral("203.0.113.9");

    int polls = 0;
    int kills = 0;
    int disconnects = 0;
    int stopAndRemoves = 0;
    bool needTerminated = false;

    QCoro::Task<void> disconnect() override
    {
        ++disconnects;
        co_await Clock::shared().sleep(std::chrono::milliseconds(400));
    }
    QCoro::Task<void> load(bool, ConnectModel, QString, std::optional<QByteArray>) override
    {
        co_await Clock::shared().sleep(std::chrono::milliseconds(10));
        onLoad();
    }
    QCoro::Task<void> connect(bool, CancelToken token) override
    {
        onConnect();
        co_await Clock::shared().sleep(std::chrono::seconds(3), token);
    }
    QCoro::Task<Reply> openVPNMessage(OpenVPNMessageRequest request) override
    {
        co_await Clock::shared().sleep(std::chrono::milliseconds(1));
        switch (request) {
        case OpenVPNMessageRequest::status:
            co_return statusReply(++polls);
        case OpenVPNMessageRequest::kill:
            ++kills;
            co_return std::nullopt;
        case OpenVPNMessageRequest::connectInfo: {
            ConnectModel info;
            info.publicIP = publicIP;
            info.accessPassword = QStringLiteral("secret");
            co_return OpenVPNMessageResponse::connectInfo(info);
        }
        default:
            co_return std::nullopt;
        }
    }
    QCoro::Task<std::optional<VPNStatus>> getStatus(bool isOpenVPN) override
    {
        co_return isOpenVPN ? tunnelStatus : ikev2Status;
    }
    QCoro::Task<void> stopAndRemove(bool) override
    {
        ++stopAndRemoves;
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onStopAndRemove();
    }
    bool isNeedTerminated() const override { return needTerminated; }
    void setIsNeedTerminated(bool on) override { needTerminated = on; }
    bool isDebugMode() const override { return false; }
};

struct Report {
    QString errorType;
    QString message;
    QString vpnType;
    QString subID;
};

class FakeApi : public ConnectWebApi {
public:
    bool terminateStatus = true;
    bool infoStatus = true;
    std::function<void()> onInfo = [] {};
    std::function<void()> onTerminated = [] {};
    int terminateRequests = 0;
    int terminated = 0;
    std::vector<Report> reports;

    QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString, std::optional<QString>, APIVersion) override
    {
        ++terminateRequests;
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        co_return BodyModel<CodeMessageModel> { terminateStatus, { QStringLiteral("E01"), QStringLiteral("denied") } };
    }
    QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString, QString, std::optional<QString>, APIVersion) override
    {
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onInfo();
        ConnectModel info;
        info.publicIP = QStringLiteral("198.51.100.7");
        info.serverIP = QStringLiteral("10.0.0.1");
        co_return BodyModel<ConnectModel> { infoStatus, info };
    }
    QCoro::Task<void> requestTerminated(QString, APIVersion) override
    {
        ++terminated;
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onTerminated();
    }
    QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion) override
    {
        reports.push_back(
            { type.typeName(), type.message(), type.vpnType().value_or(QString()), type.subID().value_or(QString()) });
        co_return;
    }
    QCoro::Task<void> requestErrorReport(
        QString errorType, QString message, ServiceModel, QString vpnType, QString subID, APIVersion) override
    {
        reports.push_back({ errorType, message, vpnType, subID });
        co_return;
    }
};

// Every notice of an attempt, in order, as one short text.
struct Notices : QObject {
    QStringList seen;
    QVariantMap lastStatusInfo;
    Notices()
    {
        auto &center = NotificationCenter::shared();
        center.observe(ConnectionNotification::connectVPNStatus, this, [this](const Notification &n) {
            static const char *names[] = { "disconnecting", "disconnected", "connecting", "connected" };
            QString text = QStringLiteral("status:") + names[int(*ConnectionNotification::status(n))];
            if (n.userInfo.contains(ConnectionNotification::failurKey))
                text += QStringLiteral("/failur=") + n.userInfo.value(ConnectionNotification::failurKey).toString();
            if (n.userInfo.contains(ConnectionNotification::errorKey))
                text += QStringLiteral("/error");
            lastStatusInfo = n.userInfo;
            seen << text;
        });
        center.observe(ConnectionNotification::completeVPN, this, [this](const Notification &n) {
            seen << QStringLiteral("complete:%1:%2")
                        .arg(ConnectionNotification::isSuccess(n) ? "true" : "false",
                            ConnectionNotification::publicIP(n));
        });
        center.observe(ConnectionNotification::listReset, this, [this](const Notification &) { seen << "listReset"; });
    }
    int count(const QString &text) const { return int(seen.count(text)); }
};

class ConnectVPNTest : public ::testing::Test {
protected:
    VirtualClock clock { true };
    ScopedClock scoped { clock };
    FakeVPN vpn;
    FakeApi api;
    std::optional<QString> deviceID = QStringLiteral("00:11:22:33:44:55");
    ConnectVPN attempt { vpn, api, [this] { return deviceID; } };
    Notices notices;

    static ServiceModel service(std::optional<VPNServiceType> type = VPNServiceType::staticVPN)
    {
        ServiceModel s;
        s.subID = QStringLiteral("sub-1");
        s.serviceType = type;
        s.publicIP = QStringLiteral("192.0.2.1");
        return s;
    }

    void run(VPNType type, ServiceModel s = service())
    {
        attempt.connect(type, QStringLiteral("sub-1"), s, std::nullopt);
        ASSERT_TRUE(kxtest::spinUntil([&] { return !attempt.isRunning(); }, std::chrono::seconds(20)));
    }
};

// --- the 30 polls of the extension -----------------------------------------------------------------------------

struct PollCase {
    const char *name;
    Reply reply;
    std::optional<VPNStatus> tunnel;
    bool connects;
    int pollsInFirstPass;
};

class PollVerdict : public ConnectVPNTest, public ::testing::WithParamInterface<PollCase> { };

TEST_P(PollVerdict, judgesEachReply)
{
    const auto &c = GetParam();
    vpn.statusReply = [&](int) { return c.reply; };
    vpn.tunnelStatus = c.tunnel;
    int pollsBeforeKill = -1;
    run(VPNType::openVPN);
    if (c.connects) {
        EXPECT_EQ(vpn.polls, c.pollsInFirstPass);
        EXPECT_EQ(vpn.kills, 0);
        EXPECT_EQ(notices.count(QStringLiteral("complete:true:203.0.113.9")), 1);
        EXPECT_EQ(attempt.step().current, VPNStartState::done);
    } else {
        pollsBeforeKill = vpn.polls / 5;
        EXPECT_EQ(vpn.kills, 5);
        EXPECT_EQ(pollsBeforeKill, c.pollsInFirstPass);
        EXPECT_EQ(notices.count(QStringLiteral("complete:true:203.0.113.9")), 0);
        // A pass failed by a verdict posts nothing of its own.
        EXPECT_EQ(notices.count(QStringLiteral("listReset")), 0);
    }
}

const auto connecting
    = [](OpenVPNConnectState step, int count) { return Reply(OpenVPNMessageResponse::connecting(step, count)); };

INSTANTIATE_TEST_SUITE_P(Table, PollVerdict,
    ::testing::Values(PollCase { "noReply", std::nullopt, VPNStatus::connected, false, 1 },
        PollCase { "doneCount4", connecting(OpenVPNConnectState::done, 4), VPNStatus::connected, false, 1 },
        PollCase { "doneCount3Connected", connecting(OpenVPNConnectState::done, 3), VPNStatus::connected, true, 1 },
        PollCase { "doneTunnelDown", connecting(OpenVPNConnectState::done, 0), VPNStatus::connecting, false, 30 },
        PollCase { "failStep", connecting(OpenVPNConnectState::fail, 0), VPNStatus::connected, false, 1 },
        PollCase { "otherStep", connecting(OpenVPNConnectState::terminate, 0), VPNStatus::disconnected, false, 30 },
        PollCase { "otherStepConnectedAtLastCheck", connecting(OpenVPNConnectState::terminate, 0), VPNStatus::connected,
            true, 30 },
        PollCase { "reassarting2", Reply(OpenVPNMessageResponse::reassarting(2)), std::nullopt, false, 30 },
        PollCase { "reassarting3", Reply(OpenVPNMessageResponse::reassarting(3)), VPNStatus::connected, false, 1 },
        PollCase { "stop", Reply(OpenVPNMessageResponse::stop()), VPNStatus::connected, false, 1 },
        PollCase { "disconnected", Reply(OpenVPNMessageResponse::disconnected()), std::nullopt, false, 30 },
        PollCase { "idle", Reply(OpenVPNMessageResponse::idle()), VPNStatus::disconnected, false, 30 }),
    [](const auto &info) { return std::string(info.param.name); });

// --- reset limit, success, fail step ---------------------------------------------------------------------------

TEST_F(ConnectVPNTest, fifthResetEndsWithRetryMax)
{
    vpn.statusReply = [](int) { return Reply(OpenVPNMessageResponse::stop()); };
    run(VPNType::openVPN);
    EXPECT_EQ(notices.count(QStringLiteral("status:connecting")), 5);
    EXPECT_EQ(api.terminateRequests, 5);
    EXPECT_EQ(vpn.kills, 5);
    ASSERT_EQ(api.reports.size(), 1u);
    EXPECT_EQ(api.reports[0].errorType, QStringLiteral("Connect Retry Max"));
    EXPECT_EQ(api.reports[0].vpnType, QStringLiteral("ovpn"));
    EXPECT_EQ(api.reports[0].subID, QStringLiteral("sub-1"));
    ASSERT_GE(notices.seen.size(), 2);
    EXPECT_EQ(notices.seen.mid(notices.seen.size() - 2),
        QStringList({ "complete:false:", "status:disconnected/failur=failReset" }));
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    EXPECT_EQ(vpn.stopAndRemoves, 1);
}

TEST_F(ConnectVPNTest, successPostsCompleteThenConnectedThenListReset)
{
    vpn.statusReply = [](int poll) {
        return poll < 3 ? connecting(OpenVPNConnectState::connect, 0) : connecting(OpenVPNConnectState::done, 0);
    };
    vpn.tunnelStatus = VPNStatus::connected;
    run(VPNType::openVPN);
    EXPECT_EQ(notices.seen,
        QStringList({ "status:connecting", "complete:true:203.0.113.9", "status:connected", "listReset" }));
    EXPECT_EQ(vpn.polls, 3);
}

TEST_F(ConnectVPNTest, ikev2TakesThePublicIPOfTheConnectionDetails)
{
    vpn.ikev2Status = VPNStatus::connected;
    run(VPNType::ikev2);
    EXPECT_EQ(notices.seen,
        QStringList({ "status:connecting", "complete:true:198.51.100.7", "status:connected", "listReset" }));
}

TEST_F(ConnectVPNTest, ikev2NotUpPostsFailureEachPass)
{
    run(VPNType::ikev2);
    EXPECT_EQ(notices.count(QStringLiteral("complete:false:")), 6); // five passes and the fail step
    EXPECT_EQ(notices.count(QStringLiteral("listReset")), 5);
    EXPECT_EQ(notices.seen.last(), QStringLiteral("status:disconnected/failur=failReset"));
}

struct FailCase {
    const char *name;
    bool hasDeviceID;
    bool terminateStatus;
    bool infoStatus;
    QString servicePublicIP;
    QString failur;
    QString reportType;
    int terminateRequests;
};

class FailStep : public ConnectVPNTest, public ::testing::WithParamInterface<FailCase> { };

TEST_P(FailStep, reportsWhyTheAttemptFailed)
{
    const auto &c = GetParam();
    if (!c.hasDeviceID)
        deviceID.reset();
    api.terminateStatus = c.terminateStatus;
    api.infoStatus = c.infoStatus;
    ServiceModel s = service();
    s.publicIP = c.servicePublicIP;
    run(VPNType::openVPN, s);
    EXPECT_EQ(api.terminateRequests, c.terminateRequests);
    if (c.reportType.isEmpty()) {
        EXPECT_TRUE(api.reports.empty());
    } else {
        ASSERT_EQ(api.reports.size(), 1u);
        EXPECT_EQ(api.reports[0].errorType, c.reportType);
    }
    EXPECT_EQ(notices.seen.last(), QStringLiteral("status:disconnected/failur=") + c.failur);
    EXPECT_EQ(notices.seen.at(notices.seen.size() - 2), QStringLiteral("complete:false:"));
}

INSTANTIATE_TEST_SUITE_P(Table, FailStep,
    ::testing::Values(FailCase { "noDeviceID", false, true, true, "", "failTerminate", "Service Info", 0 },
        FailCase { "terminateRefused", true, false, true, "192.0.2.1", "failTerminate", "Terminate Fail", 1 },
        FailCase { "terminateRefusedNoIP", true, false, true, "", "failTerminate", "Service Info", 1 },
        FailCase { "infoRefused", true, true, false, "192.0.2.1", "failInfo", "Connect Info", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConnectVPNTest, terminateReportNeverCarriesTheAnswerText)
{
    api.terminateStatus = false;
    run(VPNType::openVPN);
    ASSERT_EQ(api.reports.size(), 1u);
    EXPECT_EQ(api.reports[0].message, QStringLiteral("Terminate API is failed."));
    EXPECT_EQ(attempt.step().failurMessage, QStringLiteral("E01denied"));
}

// --- the error table -------------------------------------------------------------------------------------------

enum class Where { info, load, connect };

struct ErrorCase {
    const char *name;
    VPNType type;
    Where where;
    std::function<void()> raise;
    bool aborts;
    QString reportType; // empty: no report
    QString message; // checked with startsWith
};

class ErrorTable : public ConnectVPNTest, public ::testing::WithParamInterface<ErrorCase> { };

TEST_P(ErrorTable, routesEachErrorToItsHandler)
{
    const auto &c = GetParam();
    switch (c.where) {
    case Where::info:
        api.onInfo = c.raise;
        break;
    case Where::load:
        vpn.onLoad = c.raise;
        break;
    case Where::connect:
        vpn.onConnect = c.raise;
        break;
    }
    run(c.type);
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    if (c.reportType.isEmpty()) {
        EXPECT_TRUE(api.reports.empty());
    } else {
        ASSERT_EQ(api.reports.size(), 1u);
        EXPECT_EQ(api.reports[0].errorType, c.reportType);
        EXPECT_TRUE(api.reports[0].message.startsWith(c.message)) << api.reports[0].message.toStdString();
        EXPECT_EQ(api.reports[0].vpnType, VPNType(c.type).apiName());
        EXPECT_EQ(api.reports[0].subID, QStringLiteral("sub-1"));
    }
    ASSERT_GE(notices.seen.size(), 3);
    const QStringList tail = notices.seen.mid(notices.seen.size() - 2);
    if (c.aborts) {
        EXPECT_EQ(vpn.stopAndRemoves, 0);
        EXPECT_EQ(tail, QStringList({ "complete:false:", "status:disconnected/error" }));
    } else {
        EXPECT_EQ(vpn.stopAndRemoves, 1);
        EXPECT_EQ(tail, QStringList({ "status:disconnected/error", "complete:false:" }));
    }
    EXPECT_TRUE(notices.lastStatusInfo.value(ConnectionNotification::errorKey).canConvert<ConnectFailure>());
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorTable,
    ::testing::Values(ErrorCase { "unauthorized", VPNType::openVPN, Where::info,
                          [] { throw APIClientError::unauthorized(); }, false, "Token Invaild", "Login Token Invaild" },
        ErrorCase { "ikev2Timeout", VPNType::ikev2, Where::load, [] { throw IKEv2Error::timeout(); }, false,
            "Connect Profile", "Profile Resd Timeout" },
        ErrorCase { "openVPNTimeout", VPNType::openVPN, Where::load, [] { throw OpenVPNError::timeout(); }, false,
            "Connect Profile", "Profile Resd Timeout" },
        ErrorCase { "noConnectInfo", VPNType::openVPN, Where::load,
            [] { throw VPNConnectError::notFoundConnectInfo(); }, false, "Connect Info", "Connect Info is null" },
        ErrorCase { "cancellation", VPNType::openVPN, Where::load, [] { throw CancellationError(); }, false, "", "" },
        ErrorCase { "ikev2SaveFails", VPNType::ikev2, Where::load,
            [] { throw IKEv2Error::failSaveProfile(QStringLiteral("denied")); }, true, "", "" },
        ErrorCase { "otherIKEv2", VPNType::ikev2, Where::connect, [] { throw IKEv2Error::start(); }, false, "", "" },
        ErrorCase { "configurationReadWrite", VPNType::openVPN, Where::load,
            [] { throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed); }, true, "", "" },
        ErrorCase { "otherPlatform", VPNType::ikev2, Where::load,
            [] { throw PlatformError(VPNError::domain, 3, QStringLiteral("no route")); }, false, "NEVPNErrorDomain",
            "code:3 no route" },
        ErrorCase { "otherError", VPNType::openVPN, Where::info, [] { throw APIClientError::invalidResponse(); }, false,
            "NEVPNErrorDomain", "code:" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConnectVPNTest, serviceWithoutTypeIsReportedAtTheReset)
{
    vpn.statusReply = [](int) { return Reply(OpenVPNMessageResponse::stop()); };
    run(VPNType::openVPN, service(std::nullopt));
    ASSERT_EQ(api.reports.size(), 1u);
    EXPECT_EQ(api.reports[0].errorType, QStringLiteral("NEVPNErrorDomain"));
    EXPECT_TRUE(api.reports[0].message.startsWith(QStringLiteral("code:"))) << api.reports[0].message.toStdString();
    EXPECT_FALSE(vpn.needTerminated);
}

TEST_F(ConnectVPNTest, dynamicServiceIsTerminatedAfterAFailure)
{
    vpn.onLoad = [] { throw OpenVPNError::timeout(); };
    run(VPNType::openVPN, service(VPNServiceType::dynamicVPN));
    EXPECT_EQ(api.terminated, 1);
    EXPECT_FALSE(vpn.needTerminated);
}

TEST_F(ConnectVPNTest, dynamicServiceIsTerminatedAtEveryReset)
{
    vpn.statusReply = [](int) { return Reply(OpenVPNMessageResponse::stop()); };
    run(VPNType::openVPN, service(VPNServiceType::dynamicVPN));
    // Five resets, then the fail step clears the flag with one more call.
    EXPECT_EQ(api.terminated, 6);
    EXPECT_FALSE(vpn.needTerminated);
    EXPECT_EQ(notices.seen.last(), QStringLiteral("status:disconnected/failur=failReset"));
}

TEST_F(ConnectVPNTest, failedRemovalSkipsTerminateAndReportButStillNotifies)
{
    vpn.onLoad = [] { throw OpenVPNError::timeout(); };
    vpn.onStopAndRemove = [] { throw OpenVPNError::failRemoveProfile(QStringLiteral("busy")); };
    run(VPNType::openVPN, service(VPNServiceType::dynamicVPN));
    EXPECT_EQ(api.terminated, 0);
    EXPECT_TRUE(api.reports.empty());
    EXPECT_EQ(
        notices.seen.mid(notices.seen.size() - 2), QStringList({ "status:disconnected/error", "complete:false:" }));
}

TEST_F(ConnectVPNTest, abortWhoseTerminateFailsEndsTheAttemptSilently)
{
    vpn.onLoad = [] { throw IKEv2Error::failSaveProfile(QStringLiteral("denied")); };
    api.onTerminated = [] { throw APIClientError::invalidResponse(); };
    run(VPNType::ikev2, service(VPNServiceType::dynamicVPN));
    EXPECT_EQ(api.terminated, 1);
    EXPECT_EQ(notices.seen, QStringList({ "status:connecting" }));
}

// --- cancellation ----------------------------------------------------------------------------------------------

TEST_F(ConnectVPNTest, cancelDuringThePollTakesTheFallbackAndEnds)
{
    vpn.statusReply = [](int poll) {
        if (poll == 2)
            NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        return connecting(OpenVPNConnectState::connect, 0);
    };
    run(VPNType::openVPN);
    EXPECT_EQ(vpn.polls, 2);
    EXPECT_EQ(notices.seen, QStringList({ "status:connecting", "complete:false:", "listReset" }));
    EXPECT_EQ(vpn.stopAndRemoves, 0);
    EXPECT_TRUE(api.reports.empty());
}

TEST_F(ConnectVPNTest, cancelDuringTheIKEv2StartIsHandledWithoutReport)
{
    vpn.onConnect = [] { NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel); };
    run(VPNType::ikev2);
    EXPECT_EQ(notices.seen, QStringList({ "status:connecting", "status:disconnected/error", "complete:false:" }));
    EXPECT_TRUE(api.reports.empty());
    EXPECT_EQ(vpn.stopAndRemoves, 1);
}

TEST_F(ConnectVPNTest, newAttemptReplacesTheRunningOne)
{
    // The user connects again while the first attempt waits for its second "status" answer; by the time that
    // answer arrives the tunnel is up for the new attempt.
    vpn.statusReply = [&](int poll) {
        if (poll == 2) {
            vpn.tunnelStatus = VPNStatus::connected;
            attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
            EXPECT_EQ(attempt.step().current, VPNStartState::none);
        }
        return poll < 2 ? connecting(OpenVPNConnectState::connect, 0) : connecting(OpenVPNConnectState::done, 0);
    };
    attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
    ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.polls >= 2 && !attempt.isRunning(); }));
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    // The replaced attempt says nothing after its "connecting": the tunnel's success is the new attempt's.
    EXPECT_EQ(notices.seen,
        QStringList({ "status:connecting", "status:connecting", "complete:true:203.0.113.9", "status:connected",
            "listReset" }));
}

} // namespace
