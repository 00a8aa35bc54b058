// Connect attempts against fakes of the VPN manager and the web API, on a virtual clock.
#include "vpn/connect/ConnectVPN.h"

#include "api/base/APIClientError.h"
#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/async/Latch.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/PlatformError.h"
#include "tests/support/RunTask.h"
#include "tunnel/settings/OpenVPNError.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/ikev2/IKEv2Error.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNConnectError.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace kx;

namespace {

using Reply = std::optional<OpenVPNMessageResponse>;

// Holds chosen calls of the fakes unanswered until the test opens their gate: the n-th call of a name parks.
struct Parking {
    // Only the call whose running count equals this number parks; earlier and later calls of the
    // same name pass straight through. For example, parkOn["disconnect"] = 2 lets the first
    // disconnect run and parks the second.
    std::map<QString, int> parkOn; // call name -> which call of it parks (1 = the first)
    // Running count per call name, raised whether or not the call parks; the cancel test clears it
    // between cases so its parkOn of 1 means that case's first call.
    std::map<QString, int> seen;
    // Kept in creation order and never pruned, so open() can find the earliest gate of a name that
    // is still closed. The vector also keeps each latch alive after its coroutine has ended.
    std::vector<std::pair<QString, std::shared_ptr<Latch>>> gates;
    QStringList parked; // calls waiting at their gate now
    QStringList cancelled; // calls whose cancel token ended their wait at the gate
    // connect and getStatus never pass through enter, so they raise this count by hand to keep it
    // complete.
    int calls = 0; // every call into either fake

    // A call that takes a cancel token leaves its gate when the token fires, as a real call would.
    QCoro::Task<void> enter(QString name, CancelToken cancel = {})
    {
        ++calls;
        // 1-based count including this call, compared with parkOn below.
        const int n = ++seen[name];
        const auto it = parkOn.find(name);
        if (it == parkOn.end() || it->second != n)
            co_return;
        auto gate = std::make_shared<Latch>();
        gates.emplace_back(name, gate);
        parked << name;
        // The latch is the connection's context object, so the connection goes away with the gate;
        // firing the token opens the gate without the test calling open().
        if (CancelSource *source = cancel.source())
            QObject::connect(source, &CancelSource::cancelled, gate.get(), [latch = gate.get()] { latch->open(); });
        // A token that has already fired will not signal again, so waiting here would never end;
        // the wait is skipped and the check below throws at once.
        if (!cancel.isCancelled())
            co_await gate->wait();
        // Removes one entry only, so when two calls of the same name are parked (the two
        // disconnects in the replacement test) the other one stays listed.
        parked.removeOne(name);
        // A fired token means the wait ended by cancellation, so the call throws CancellationError
        // as a cancelled real call would, instead of returning normally.
        if (cancel.isCancelled()) {
            cancelled << name;
            throw CancellationError();
        }
    }
    // Opens the earliest closed gate of that call.
    void open(const QString &name)
    {
        // Opening a name with no closed gate does nothing.
        for (auto &[gateName, gate] : gates) {
            if (gateName == name && !gate->isOpen()) {
                gate->open();
                return;
            }
        }
    }
};

// Each method may park at its gate and then sleeps on Clock::shared(), so time passes only as the
// virtual clock moves and every wait can be caught with clock.sleepers().
class FakeVPN : public VPNControl {
public:
    explicit FakeVPN(Parking &parking)
        : parking(parking)
    { }
    Parking &parking;
    // Gets the 1-based number of the status poll; with the idle default an OpenVPN attempt never
    // sees a done step.
    std::function<Reply(int poll)> statusReply = [](int) { return Reply(OpenVPNMessageResponse::idle()); };
    // Returned by getStatus(true); ikev2Status is returned for getStatus(false). nullopt stands
    // for no status at all.
    std::optional<VPNStatus> tunnelStatus = VPNStatus::disconnected;
    std::optional<VPNStatus> ikev2Status = VPNStatus::disconnected;
    // The hooks run after the gate and the sleep, so a throw from one fails that call only after
    // its delay, which is how ErrorTable and the failure tests inject errors.
    std::function<void()> onLoad = [] {};
    std::function<void()> onConnect = [] {};
    std::function<void()> onStopAndRemove = [] {};
    // Sent in the connectInfo message answer, which is why OpenVPN success posts
    // complete:true:203.0.113.9.
    QString publicIP = QStringLiteral("203.0.113.9");

    int polls = 0;
    int kills = 0;
    int disconnects = 0;
    int stopAndRemoves = 0;
    int connects = 0;
    int connectsDone = 0;
    bool needTerminated = false;

    // Counted before the gate, so a parked disconnect already shows in disconnects; the 400 ms
    // sleep then follows it.
    QCoro::Task<void> disconnect() override
    {
        ++disconnects;
        co_await parking.enter(QStringLiteral("disconnect"));
        co_await Clock::shared().sleep(std::chrono::milliseconds(400));
    }
    QCoro::Task<void> stopForQuit(VPNType) override { co_return; }
    QCoro::Task<void> load(bool, ConnectModel, QString, std::optional<QByteArray>, CancelToken) override
    {
        co_await parking.enter(QStringLiteral("load"));
        co_await Clock::shared().sleep(std::chrono::milliseconds(10));
        onLoad();
    }
    // Never parks. onConnect runs before the 3 s sleep, so a cancel posted from it lands while
    // that sleep is pending. The token ends the sleep early, and connectsDone rises only when the
    // full 3 s has passed; the startWait and pollSleep cases read both counters.
    QCoro::Task<void> connect(bool, CancelToken token) override
    {
        ++parking.calls;
        ++connects;
        onConnect();
        co_await Clock::shared().sleep(std::chrono::seconds(3), token);
        ++connectsDone;
    }
    QCoro::Task<Reply> openVPNMessage(OpenVPNMessageRequest request, CancelToken) override
    {
        static const QString names[]
            = { QStringLiteral("statusMessage"), QStringLiteral("killMessage"), QStringLiteral("connectInfoMessage") };
        // Maps each request to its gate name; any other request parks under "message".
        const QString name = request == OpenVPNMessageRequest::status ? names[0]
            : request == OpenVPNMessageRequest::kill                  ? names[1]
            : request == OpenVPNMessageRequest::connectInfo           ? names[2]
                                                                      : QStringLiteral("message");
        co_await parking.enter(name);
        co_await Clock::shared().sleep(std::chrono::milliseconds(1));
        switch (request) {
        case OpenVPNMessageRequest::status:
            // polls counts only status answers that got past the gate and the sleep.
            co_return statusReply(++polls);
        case OpenVPNMessageRequest::kill:
            // A kill is counted after its gate and sleep and is always answered with nothing.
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
    // Never parks and never sleeps, so the status check ends at once with whatever the test set.
    QCoro::Task<std::optional<VPNStatus>> getStatus(bool isOpenVPN) override
    {
        ++parking.calls;
        co_return isOpenVPN ? tunnelStatus : ikev2Status;
    }
    QCoro::Task<void> stopAndRemove(bool) override
    {
        // Counted before the gate, so a parked removal still shows in stopAndRemoves.
        ++stopAndRemoves;
        co_await parking.enter(QStringLiteral("stopAndRemove"));
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onStopAndRemove();
    }
    // The attempt sets and clears this flag; the tests read it to see whether a terminate is still
    // owed to the web API.
    bool isNeedTerminated() const override { return needTerminated; }
    void setIsNeedTerminated(bool on) override { needTerminated = on; }
    bool isDebugMode() const override { return false; }
};

// One error report, in the same shape whichever of the two report overloads produced it.
struct Report {
    QString errorType;
    QString message;
    QString vpnType;
    QString subID;
};

class FakeApi : public ConnectWebApi {
public:
    explicit FakeApi(Parking &parking)
        : parking(parking)
    { }
    Parking &parking;
    // Becomes the answer's status flag; false makes the terminate answer a refusal carrying code
    // E01 and message denied, which the attempt keeps as E01denied.
    bool terminateStatus = true;
    bool infoStatus = true;
    std::function<void()> onInfo = [] {};
    std::function<void()> onTerminated = [] {};
    int terminateRequests = 0;
    int terminated = 0;
    std::vector<Report> reports;

    // Counted before the gate. It passes its token, so cancelling the attempt frees a parked
    // request without anyone opening its gate.
    QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString, std::optional<QString>, APIVersion, CancelToken cancel) override
    {
        ++terminateRequests;
        co_await parking.enter(QStringLiteral("terminateRequest"), cancel);
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        co_return BodyModel<CodeMessageModel> { terminateStatus, { QStringLiteral("E01"), QStringLiteral("denied") } };
    }
    QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString, QString, std::optional<QString>, APIVersion, CancelToken cancel) override
    {
        co_await parking.enter(QStringLiteral("connectInfo"), cancel);
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onInfo();
        ConnectModel info;
        info.publicIP = QStringLiteral("198.51.100.7");
        info.serverIP = QStringLiteral("10.0.0.1");
        co_return BodyModel<ConnectModel> { infoStatus, info };
    }
    // Takes no token, so only open() or drain() lets a parked call go on.
    QCoro::Task<void> requestTerminated(QString, APIVersion) override
    {
        ++terminated;
        co_await parking.enter(QStringLiteral("terminated"));
        co_await Clock::shared().sleep(std::chrono::milliseconds(5));
        onTerminated();
    }
    QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion) override
    {
        // Recorded before the gate, so a report counts in reports even while its call is still
        // parked.
        reports.push_back(
            { type.typeName(), type.message(), type.vpnType().value_or(QString()), type.subID().value_or(QString()) });
        co_await parking.enter(QStringLiteral("errorReport"));
    }
    QCoro::Task<void> requestErrorReport(
        QString errorType, QString message, ServiceModel, QString vpnType, QString subID, APIVersion) override
    {
        reports.push_back({ errorType, message, vpnType, subID });
        co_await parking.enter(QStringLiteral("errorReport"));
    }
};

// Every notice of an attempt, in order, as one short text.
struct Notices : QObject {
    // One text per notice, for example status:disconnected/failur=failReset, complete:false: or
    // listReset.
    QStringList seen;
    QVariantMap lastStatusInfo;
    Notices()
    {
        auto &center = NotificationCenter::shared();
        center.observe(ConnectionNotification::connectVPNStatus, this, [this](const Notification &n) {
            static const char *names[] = { "disconnecting", "disconnected", "connecting", "connected" };
            // The status is turned into its name through its integer value.
            QString text = QStringLiteral("status:") + names[int(*ConnectionNotification::status(n))];
            if (n.userInfo.contains(ConnectionNotification::failurKey))
                text += QStringLiteral("/failur=") + n.userInfo.value(ConnectionNotification::failurKey).toString();
            if (n.userInfo.contains(ConnectionNotification::errorKey))
                text += QStringLiteral("/error");
            // Holds only the latest status notice's userInfo; ErrorTable checks its errorKey
            // entry.
            lastStatusInfo = n.userInfo;
            seen << text;
        });
        center.observe(ConnectionNotification::completeVPN, this, [this](const Notification &n) {
            // The public IP is empty on a failed completion, which gives the text complete:false:.
            seen << QStringLiteral("complete:%1:%2")
                        .arg(ConnectionNotification::isSuccess(n) ? "true" : "false",
                            ConnectionNotification::publicIP(n));
        });
        center.observe(ConnectionNotification::listReset, this, [this](const Notification &) { seen << "listReset"; });
    }
    // Counts exact matches only, so a status text with a suffix does not count as plain
    // status:connecting.
    int count(const QString &text) const { return int(seen.count(text)); }
};

class ConnectVPNTest : public ::testing::Test {
protected:
    // Built with true; AttemptLifetime and the replacement-winding test switch auto-advance off.
    // Every other test relies on sleeps ending without advancing the clock by hand.
    VirtualClock clock { true };
    ScopedClock scoped { clock };
    Parking parking;
    FakeVPN vpn { parking };
    FakeApi api { parking };
    // Tests reset this to take the path of an attempt without a device identifier.
    std::optional<QString> deviceID = QStringLiteral("00:11:22:33:44:55");
    // Declared after the fakes it uses, so it is destroyed before them.
    ConnectVPN attempt { vpn, api, [this] { return deviceID; } };
    Notices notices;

    // Static, staticVPN by default; tests pass nullopt or dynamicVPN to reach the type-specific
    // paths.
    static ServiceModel service(std::optional<VPNServiceType> type = VPNServiceType::staticVPN)
    {
        ServiceModel s;
        s.subID = QStringLiteral("sub-1");
        s.serviceType = type;
        s.publicIP = QStringLiteral("192.0.2.1");
        return s;
    }

    // Starts one attempt and spins until it stops running, with a 20 s limit in real time; the
    // virtual clock moves the sleeps meanwhile.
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
    // Polls in one pass. A failing case runs five passes, so the test divides the total poll count
    // by five.
    int pollsInFirstPass;
};

class PollVerdict : public ConnectVPNTest, public ::testing::WithParamInterface<PollCase> { };

TEST_P(PollVerdict, judgesEachReply)
{
    const auto &c = GetParam();
    // Every poll gets the same reply, so each pass behaves like the first.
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
        // For example, a 30-poll case ends with 150 polls in total, and 150 / 5 gives 30.
        pollsBeforeKill = vpn.polls / 5;
        EXPECT_EQ(vpn.kills, 5);
        EXPECT_EQ(pollsBeforeKill, c.pollsInFirstPass);
        EXPECT_EQ(notices.count(QStringLiteral("complete:true:203.0.113.9")), 0);
        // A pass failed by a verdict posts nothing of its own.
        EXPECT_EQ(notices.count(QStringLiteral("listReset")), 0);
    }
}

// Builds a connecting reply from a step and a count.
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
    // Stop on every poll fails each pass, so the attempt resets until the fifth reset ends it;
    // each pass makes one terminate request and one kill.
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
    // Failure ends with the completion notice and then the status carrying failReset.
    EXPECT_EQ(notices.seen.mid(notices.seen.size() - 2),
        QStringList({ "complete:false:", "status:disconnected/failur=failReset" }));
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    // The fail step removes the profile exactly once, not once per pass.
    EXPECT_EQ(vpn.stopAndRemoves, 1);
}

TEST_F(ConnectVPNTest, successPostsCompleteThenConnectedThenListReset)
{
    // Polls 1 and 2 answer the connect step and poll 3 answers done, so success comes on the third
    // poll.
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
    // ikev2Status stays disconnected, so each of the five passes posts complete:false: and
    // listReset, and the fail step adds a sixth complete:false: with no listReset.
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
    // How many terminate requests reach the web API before the failure; 0 when there is no device
    // identifier.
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
    // The service's public IP is set per row; with it empty, a refused terminate is reported as
    // Service Info instead of Terminate Fail.
    run(VPNType::openVPN, s);
    EXPECT_EQ(api.terminateRequests, c.terminateRequests);
    if (c.reportType.isEmpty()) {
        EXPECT_TRUE(api.reports.empty());
    } else {
        ASSERT_EQ(api.reports.size(), 1u);
        EXPECT_EQ(api.reports[0].errorType, c.reportType);
    }
    EXPECT_EQ(notices.seen.last(), QStringLiteral("status:disconnected/failur=") + c.failur);
    // A failure always ends with complete:false: directly before the failur status.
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
    // The report uses a fixed text, while the step keeps the answer's code and message run
    // together as E01denied.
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
    // Only a prefix is checked, since some messages carry extra detail such as the error code.
    QString message; // checked with startsWith
};

class ErrorTable : public ConnectVPNTest, public ::testing::WithParamInterface<ErrorCase> { };

TEST_P(ErrorTable, routesEachErrorToItsHandler)
{
    const auto &c = GetParam();
    // The error is raised from the hook of the stage named in the row: the web API's connect info,
    // the profile load, or the connect.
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
        // The report carries the API name of the attempt's VPN type.
        EXPECT_EQ(api.reports[0].vpnType, VPNType(c.type).apiName());
        EXPECT_EQ(api.reports[0].subID, QStringLiteral("sub-1"));
    }
    // At least the opening connecting notice plus the two checked at the tail.
    ASSERT_GE(notices.seen.size(), 3);
    const QStringList tail = notices.seen.mid(notices.seen.size() - 2);
    // Aborting cases skip the removal and post the completion before the status; all other cases
    // remove the profile first and post the status before the completion.
    if (c.aborts) {
        EXPECT_EQ(vpn.stopAndRemoves, 0);
        EXPECT_EQ(tail, QStringList({ "complete:false:", "status:disconnected/error" }));
    } else {
        EXPECT_EQ(vpn.stopAndRemoves, 1);
        EXPECT_EQ(tail, QStringList({ "status:disconnected/error", "complete:false:" }));
    }
    // The error travels in the last status notice as a ConnectFailure.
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
    // A service with no type makes the reset itself report, as NEVPNErrorDomain with a code:
    // message.
    run(VPNType::openVPN, service(std::nullopt));
    ASSERT_EQ(api.reports.size(), 1u);
    EXPECT_EQ(api.reports[0].errorType, QStringLiteral("NEVPNErrorDomain"));
    EXPECT_TRUE(api.reports[0].message.startsWith(QStringLiteral("code:"))) << api.reports[0].message.toStdString();
    EXPECT_FALSE(vpn.needTerminated);
}

TEST_F(ConnectVPNTest, dynamicServiceIsTerminatedAfterAFailure)
{
    vpn.onLoad = [] { throw OpenVPNError::timeout(); };
    // A dynamic service is terminated at the web API after a failure, which leaves needTerminated
    // false.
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
    // The removal throws, so the handler does not go on to terminate or report, yet both closing
    // notices still come in non-abort order.
    vpn.onStopAndRemove = [] { throw OpenVPNError::failRemoveProfile(QStringLiteral("busy")); };
    run(VPNType::openVPN, service(VPNServiceType::dynamicVPN));
    EXPECT_EQ(api.terminated, 0);
    EXPECT_TRUE(api.reports.empty());
    EXPECT_EQ(
        notices.seen.mid(notices.seen.size() - 2), QStringList({ "status:disconnected/error", "complete:false:" }));
}

TEST_F(ConnectVPNTest, abortWhoseTerminateFailsStillEndsWithAnError)
{
    vpn.onLoad = [] { throw IKEv2Error::failSaveProfile(QStringLiteral("denied")); };
    // The terminate call itself throws here, so the flag stays set and the removal is still
    // skipped, as on any abort.
    api.onTerminated = [] { throw APIClientError::invalidResponse(); };
    run(VPNType::ikev2, service(VPNServiceType::dynamicVPN));
    EXPECT_EQ(api.terminated, 1);
    EXPECT_EQ(notices.seen, QStringList({ "status:connecting", "complete:false:", "status:disconnected/error" }));
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    EXPECT_TRUE(vpn.needTerminated); // the session is still open at the web API; the next attempt ends it
    EXPECT_EQ(vpn.stopAndRemoves, 0);
}

// --- cancellation ----------------------------------------------------------------------------------------------

TEST_F(ConnectVPNTest, cancelDuringThePollTakesTheFallbackAndEnds)
{
    vpn.statusReply = [](int poll) {
        // The cancel is posted from inside the second status reply, so the attempt sees it before
        // a third poll.
        if (poll == 2)
            NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        return connecting(OpenVPNConnectState::connect, 0);
    };
    run(VPNType::openVPN);
    // isRunning turns false at once on cancel, so the test also waits until no work of the attempt
    // is left.
    ASSERT_TRUE(kxtest::spinUntil([&] { return !attempt.hasUnfinished(); }));
    EXPECT_EQ(vpn.polls, 2);
    // Cancelling during the poll posts complete:false: and listReset with no status notice and no
    // report.
    EXPECT_EQ(notices.seen, QStringList({ "status:connecting", "complete:false:", "listReset" }));
    // The tunnel on its way is stopped: a cancelled one is not left for the host to start again.
    EXPECT_EQ(vpn.stopAndRemoves, 1);
    EXPECT_TRUE(api.reports.empty());
}

TEST_F(ConnectVPNTest, cancelDuringTheIKEv2StartIsHandledWithoutReport)
{
    // Posted while connect is in its 3 s sleep; the status with its error comes before the
    // completion here, unlike a cancel during the poll.
    vpn.onConnect = [] { NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel); };
    run(VPNType::ikev2);
    // A cancelled attempt stops counting as running at once; its stop and its last word come after.
    ASSERT_TRUE(kxtest::spinUntil([&] { return !attempt.hasUnfinished(); }));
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
            // A second connect from inside the poll replaces the first attempt; the new attempt
            // reports step none until it starts working.
            attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
            EXPECT_EQ(attempt.step().current, VPNStartState::none);
        }
        // Poll 2 answers done with the tunnel already connected, but that answer reaches only the
        // replaced attempt.
        return poll < 2 ? connecting(OpenVPNConnectState::connect, 0) : connecting(OpenVPNConnectState::done, 0);
    };
    attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
    // Waits for both the second poll and the end of the new attempt, so the replaced attempt has
    // had its chance to post.
    ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.polls >= 2 && !attempt.isRunning(); }));
    EXPECT_EQ(attempt.step().current, VPNStartState::done);
    // The replaced attempt says nothing after its "connecting": the tunnel's success is the new attempt's.
    EXPECT_EQ(notices.seen,
        QStringList({ "status:connecting", "status:connecting", "complete:true:203.0.113.9", "status:connected",
            "listReset" }));
}

// --- attempts that outlive neither their owner nor their turn --------------------------------------------------

// Where an attempt waits: at the gate of a fake call, or in a sleep of the virtual clock that `parkedInSleep`
// recognises.
struct WaitCase {
    const char *name;
    VPNType type;
    std::function<void(FakeVPN &, FakeApi &)> setup;
    // An empty gate means the attempt parks in a virtual-clock sleep, and parkedInSleep then
    // decides when it is there.
    QString gate; // the call that parks the attempt; empty: it parks in a clock sleep
    std::function<bool(const FakeVPN &, const Notices &, const VirtualClock &)> parkedInSleep;
    ServiceModel service;
};

// Same service as the fixture's service(), but usable at namespace scope, where waitCases is built
// outside any fixture.
ServiceModel serviceOf(std::optional<VPNServiceType> type)
{
    ServiceModel s;
    s.subID = QStringLiteral("sub-1");
    s.serviceType = type;
    s.publicIP = QStringLiteral("192.0.2.1");
    return s;
}

const auto stopEveryPoll
    = [](FakeVPN &vpn, FakeApi &) { vpn.statusReply = [](int) { return Reply(OpenVPNMessageResponse::stop()); }; };
const auto connectAtOnce = [](FakeVPN &vpn, FakeApi &) {
    vpn.statusReply = [](int) { return connecting(OpenVPNConnectState::done, 0); };
    vpn.tunnelStatus = VPNStatus::connected;
};
// Load fails with a timeout, which leads to the handler's profile removal.
const auto loadTimesOut = [](FakeVPN &vpn, FakeApi &) { vpn.onLoad = [] { throw OpenVPNError::timeout(); }; };
const auto saveFails
    = [](FakeVPN &vpn, FakeApi &) { vpn.onLoad = [] { throw IKEv2Error::failSaveProfile(QStringLiteral("denied")); }; };
// A refused terminate takes the attempt straight to its fail step, with a report and a removal.
const auto terminateRefused = [](FakeVPN &, FakeApi &api) { api.terminateStatus = false; };
const auto nothing = [](FakeVPN &, FakeApi &) {};

// Where each case parks. startWait sits in connect's 3 s sleep: one connect begun, none done, one
// sleeper. pollSleep has finished connect but not yet polled. abortSleep waits in a sleep after
// its failed completion. The terminated gates need a dynamic service to be reached at all.
const std::vector<WaitCase> waitCases = {
    { "startDisconnect", VPNType::openVPN, nothing, "disconnect", {}, serviceOf(VPNServiceType::staticVPN) },
    { "terminateRequest", VPNType::openVPN, nothing, "terminateRequest", {}, serviceOf(VPNServiceType::staticVPN) },
    { "connectInfo", VPNType::ikev2, nothing, "connectInfo", {}, serviceOf(VPNServiceType::staticVPN) },
    { "load", VPNType::openVPN, nothing, "load", {}, serviceOf(VPNServiceType::staticVPN) },
    { "startWait", VPNType::ikev2, nothing, "",
        [](const FakeVPN &vpn, const Notices &, const VirtualClock &clock) {
            return vpn.connects == 1 && vpn.connectsDone == 0 && clock.sleepers() == 1;
        },
        serviceOf(VPNServiceType::staticVPN) },
    { "pollSleep", VPNType::openVPN, nothing, "",
        [](const FakeVPN &vpn, const Notices &, const VirtualClock &clock) {
            return vpn.connectsDone == 1 && vpn.polls == 0 && clock.sleepers() == 1;
        },
        serviceOf(VPNServiceType::staticVPN) },
    { "statusMessage", VPNType::openVPN, nothing, "statusMessage", {}, serviceOf(VPNServiceType::staticVPN) },
    { "completion", VPNType::openVPN, connectAtOnce, "connectInfoMessage", {}, serviceOf(VPNServiceType::staticVPN) },
    { "resetKill", VPNType::openVPN, stopEveryPoll, "killMessage", {}, serviceOf(VPNServiceType::staticVPN) },
    { "resetTerminated", VPNType::openVPN, stopEveryPoll, "terminated", {}, serviceOf(VPNServiceType::dynamicVPN) },
    { "failStepReport", VPNType::openVPN, terminateRefused, "errorReport", {}, serviceOf(VPNServiceType::staticVPN) },
    { "failStepRemoval", VPNType::openVPN, terminateRefused, "stopAndRemove", {},
        serviceOf(VPNServiceType::staticVPN) },
    { "handlerRemoval", VPNType::openVPN, loadTimesOut, "stopAndRemove", {}, serviceOf(VPNServiceType::staticVPN) },
    { "abortTerminated", VPNType::ikev2, saveFails, "terminated", {}, serviceOf(VPNServiceType::dynamicVPN) },
    { "abortSleep", VPNType::ikev2, saveFails, "",
        [](const FakeVPN &, const Notices &notices, const VirtualClock &clock) {
            return notices.count(QStringLiteral("complete:false:")) == 1 && clock.sleepers() == 1;
        },
        serviceOf(VPNServiceType::staticVPN) },
};

class AttemptLifetime : public ConnectVPNTest, public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override
    {
        // With auto-advance off, sleeps end only when drive or drain moves the clock, so an
        // attempt stays parked in its sleep.
        clock.setAutoAdvance(false);
        GetParam().setup(vpn, api);
        // A value of 1 parks the first call of the named gate.
        if (!GetParam().gate.isEmpty())
            parking.parkOn[GetParam().gate] = 1;
    }

    bool parked() const
    {
        const auto &c = GetParam();
        // A gate case is parked while its name is in parking.parked; a sleep case asks its own
        // predicate.
        return c.gate.isEmpty() ? c.parkedInSleep(vpn, notices, clock) : parking.parked.contains(c.gate);
    }

    // Runs the event loop and, when nothing else is due, the virtual clock to its next sleeper.
    bool drive(const std::function<bool()> &until, int rounds = 20000)
    {
        // Each round runs pending events, checks the condition and only then moves the clock to
        // its next sleeper, so time never jumps past a state the condition is looking for.
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            if (until())
                return true;
            clock.advanceToNext();
        }
        // One last check after the rounds run out, so a condition met in the final round still
        // counts.
        return until();
    }

    // Lets everything still pending run out: open gates, due calls, sleepers.
    void drain()
    {
        // Fifty rounds, each running the clock through every sleeper with events processed after
        // each step, so chains of calls and sleeps run to their end.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
            while (clock.advanceToNext())
                QCoreApplication::processEvents();
        }
    }
};

TEST_P(AttemptLifetime, destroyingTheOwnerMidWaitEndsTheAttemptUntouched)
{
    // Uses its own ConnectVPN rather than the fixture's attempt, so it can be destroyed in the
    // middle of the test.
    auto owner = std::make_unique<ConnectVPN>(vpn, api, [this] { return deviceID; });
    owner->connect(GetParam().type, QStringLiteral("sub-1"), GetParam().service, std::nullopt);
    ASSERT_TRUE(drive([&] { return parked(); })) << notices.seen.join(' ').toStdString();
    ASSERT_TRUE(owner->isRunning());

    const QStringList seenBefore = notices.seen;
    const int callsBefore = parking.calls;
    // Destroying the owner must not run any of the attempt: no notice and no fake call may happen
    // during reset().
    owner.reset(); // nothing of the attempt may run in here
    EXPECT_EQ(notices.seen, seenBefore);
    EXPECT_EQ(parking.calls, callsBefore);

    // The gate is opened only after destruction, so the attempt resumes with its owner gone; sleep
    // cases resume through drain instead.
    if (!GetParam().gate.isEmpty())
        parking.open(GetParam().gate);
    drain();
    // The attempt resumed, found its owner gone and ended: no call, no notice (ASan watches the rest).
    EXPECT_EQ(notices.seen, seenBefore);
    EXPECT_EQ(parking.calls, callsBefore);
    EXPECT_TRUE(parking.parked.isEmpty());
    // No sleep of the attempt is left pending on the clock.
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST_P(AttemptLifetime, aReplacedAttemptEndsQuietlyWhereverItWaits)
{
    attempt.connect(GetParam().type, QStringLiteral("sub-1"), GetParam().service, std::nullopt);
    ASSERT_TRUE(drive([&] { return parked(); })) << notices.seen.join(' ').toStdString();

    // The new attempt parks at its first disconnect, so every later call and notice is the old one's.
    parking.parkOn[QStringLiteral("disconnect")] = parking.seen[QStringLiteral("disconnect")] + 1;
    const QStringList seenBefore = notices.seen;
    const int callsBefore = parking.calls;
    attempt.connect(VPNType::openVPN, QStringLiteral("sub-2"), serviceOf(VPNServiceType::staticVPN), std::nullopt);
    // In the startDisconnect case both attempts then wait at a disconnect gate; in all the others
    // only the new one does.
    const int waitingAtDisconnect = GetParam().gate == QStringLiteral("disconnect") ? 2 : 1;
    ASSERT_TRUE(drive([&] { return parking.parked.count(QStringLiteral("disconnect")) == waitingAtDisconnect; }));
    if (!GetParam().gate.isEmpty())
        parking.open(GetParam().gate); // the old attempt's gate: the earliest of its name
    // A never-true condition for 200 rounds gives the old attempt time to resume and run out.
    drive([] { return false; }, 200);

    // The only addition is the new attempt's own status:connecting notice.
    EXPECT_EQ(notices.seen, seenBefore + QStringList { QStringLiteral("status:connecting") });
    EXPECT_EQ(parking.calls, callsBefore + 1); // the new attempt's disconnect
    EXPECT_EQ(attempt.step().current, VPNStartState::none);
    // Still running, because the new attempt is parked at its disconnect.
    EXPECT_TRUE(attempt.isRunning());

    // Opens the earliest closed disconnect gate, which is now the new attempt's one, since the old
    // attempt's gate was opened above.
    parking.open(QStringLiteral("disconnect"));
    ASSERT_TRUE(drive([&] { return !attempt.isRunning(); }));
}

INSTANTIATE_TEST_SUITE_P(EachWait, AttemptLifetime, ::testing::ValuesIn(waitCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConnectVPNTest, cancellingAnAttemptCancelsItsPendingWebCall)
{
    struct Case {
        const char *gate;
        VPNType type;
    };
    for (const Case c : { Case { "terminateRequest", VPNType::openVPN }, Case { "connectInfo", VPNType::ikev2 } }) {
        SCOPED_TRACE(c.gate);
        // Resets the gate, counts and cancelled list so each case starts from its own first call;
        // the same attempt object is reused.
        parking.parkOn = { { QString::fromLatin1(c.gate), 1 } };
        parking.seen.clear();
        parking.cancelled.clear();
        attempt.connect(c.type, QStringLiteral("sub-1"), service(), std::nullopt);
        ASSERT_TRUE(kxtest::spinUntil([&] { return parking.parked.contains(QString::fromLatin1(c.gate)); }));

        // Cancelling fires the token the parked web call holds, which opens its gate through
        // Parking's connection.
        attempt.cancel();
        // Over for the user at once; the call leaves its gate because its token fired: nobody opens the gate.
        EXPECT_FALSE(attempt.isRunning());
        ASSERT_TRUE(kxtest::spinUntil([&] { return !attempt.hasUnfinished(); }));
        EXPECT_EQ(parking.cancelled, QStringList { QString::fromLatin1(c.gate) });
        EXPECT_TRUE(parking.parked.isEmpty());
        // operator[] yields 0 when the attempt never got as far as a load.
        EXPECT_EQ(parking.seen[QStringLiteral("load")], 0); // nothing went on from the call's answer
    }
}

TEST_F(ConnectVPNTest, isRunningCoversAReplacedAttemptStillWinding)
{
    // Auto-advance is off, so the spin must move the clock by hand to get the first attempt to its
    // load gate.
    clock.setAutoAdvance(false);
    parking.parkOn[QStringLiteral("load")] = 1;
    attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
    ASSERT_TRUE(kxtest::spinUntil([&] {
        clock.advanceToNext();
        return parking.parked.contains(QStringLiteral("load"));
    }));
    // The second attempt ends at once (no device identifier); the first still waits for its load.
    deviceID.reset();
    attempt.connect(VPNType::openVPN, QStringLiteral("sub-1"), service(), std::nullopt);
    clock.setAutoAdvance(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return attempt.step().current == VPNStartState::done; }));
    // The step is already done for the second attempt, yet isRunning stays true while the replaced
    // first attempt still waits at its load.
    EXPECT_TRUE(attempt.isRunning());
    // Releasing the first attempt's load lets it wind down, after which isRunning turns false.
    parking.open(QStringLiteral("load"));
    EXPECT_TRUE(kxtest::spinUntil([&] { return !attempt.isRunning(); }));
}

} // namespace
