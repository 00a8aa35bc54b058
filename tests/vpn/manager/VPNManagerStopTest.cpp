// The VPN manager's stops against a stand-in tunnel host that keeps one tunnel profile and the personal VPN's
// state, and refuses the stops the test names. A stop the host did not take is the caller's to hear, and until
// the host takes one the VPN stays the one in use: nothing may say disconnected while the host has the tunnel.
//
// The manager reaches the host through the process's shared client, which reads KELDRIX_TUNNELD_SOCKET once:
// one stand-in serves the whole program.
#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInHost.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/VPNStopError.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <optional>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

// The host's side: one tunnel profile "S1" and the personal VPN "S1", each up or down as the test sets them.
// A stop the host takes brings its tunnel down.
struct HostState {
    VPNStatus tunnel = VPNStatus::disconnected;
    VPNStatus personal = VPNStatus::disconnected;
    bool profileKept = true;

    QJsonObject profile() const
    {
        QJsonObject connection { { key::status, int(tunnel) } };
        return QJsonObject { { key::identifier, QStringLiteral("p1") },
            { QStringLiteral("localizedDescription"), QStringLiteral("S1") }, { key::connection, connection } };
    }

    std::optional<QJsonObject> answer(const QString &request, const QJsonObject &)
    {
        if (request == request::loadAll) {
            QJsonArray profiles;
            if (profileKept)
                profiles.append(profile());
            return QJsonObject { { key::profiles, profiles } };
        }
        if (request == request::load || request == request::save)
            return QJsonObject { { key::profile, profile() } };
        if (request == request::stop)
            tunnel = VPNStatus::disconnected;
        if (request == request::remove)
            profileKept = false;
        if (request == personal::request::stop)
            personal = VPNStatus::disconnected;
        if (request == personal::request::load) {
            QJsonObject profile { { personal::key::localizedDescription, QStringLiteral("S1") } };
            QJsonObject connection { { key::status, int(personal) } };
            return QJsonObject { { personal::key::profile, profile }, { personal::key::connection, connection } };
        }
        return QJsonObject {};
    }
};

OpenVPNConfig standingConfig()
{
    return OpenVPNConfig({
        .vpnName = QString(),
        .connectInfo = std::nullopt,
        .appName = QStringLiteral("KELDRIX"),
        .bundleID = QStringLiteral("net.kxtest.app"),
        .baseURL = QStringLiteral("https://adm.kx.test"),
        .cryptionKey = QByteArray(32, 'k'),
        .os = OSPlatform::macOS,
        .isSystemextension = true,
        .isAutoConnect = true,
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
}

class VPNManagerStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_host = new kxtest::StandInHost;
        s_state = new HostState;
        qputenv(kSocketPathVariable.toLatin1().constData(), s_host->path().toUtf8());
        s_host->answerWith([](const QString &request, const QJsonObject &body) -> std::optional<QJsonObject> {
            if (request == request::subscribe)
                return QJsonObject {};
            return s_state->answer(request, body);
        });
    }

    static void TearDownTestSuite()
    {
        delete s_host;
        delete s_state;
    }

    void SetUp() override { ASSERT_EQ(HostClient::shared().socketPath(), s_host->path()); }

    static inline kxtest::StandInHost *s_host = nullptr;
    static inline HostState *s_state = nullptr;
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
};

TEST_F(VPNManagerStopTest, AStopTheHostRefusesIsRaisedAndKeepsTheVPNInUse)
{
    enum class Op { disconnect, twoDisconnects, stopAndRemove };
    struct Case {
        const char *name;
        VPNStatus tunnel;
        VPNStatus personal;
        QString refused;
        Op op;
        VPNType inUse;
    };
    const Case cases[] = {
        { "the tunnel's stop, in a disconnect", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::disconnect, VPNType::openVPN },
        { "the personal VPN's stop, in a disconnect", VPNStatus::disconnected, VPNStatus::connected,
            personal::request::stop, Op::disconnect, VPNType::ikev2 },
        { "a second disconnect waiting for the first", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::twoDisconnects, VPNType::openVPN },
        { "the tunnel's stop, in a stop and remove", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::stopAndRemove, VPNType::openVPN },
    };
    const PlatformError refusal(
        HostError::domain, HostError::limitExceeded, QStringLiteral("this connection has 16 requests waiting"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *s_state = HostState { c.tunnel, c.personal, true };
        VPNManager manager;
        manager.configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(
            spinUntil([&] { return manager.ikev2VPN() && manager.current() && manager.current()->type == c.inUse; }));
        const CurrentVPN inUse = *manager.current();

        s_host->refuse(c.refused, refusal.toJson());
        // What each call raised: the host's error, and whether it came as a failed disconnect.
        struct Raised {
            std::optional<PlatformError> hostError;
            bool asStopError = false;
        };
        std::vector<Raised> raised;
        auto run = [&](QCoro::Task<void> task) -> QCoro::Task<void> {
            Raised outcome;
            try {
                co_await std::move(task);
            } catch (const VPNStopError &e) {
                outcome.asStopError = true;
                try {
                    std::rethrow_exception(e.cause());
                } catch (const PlatformError &cause) {
                    outcome.hostError = cause;
                } catch (...) { }
            } catch (const PlatformError &e) {
                outcome.hostError = e;
            }
            raised.push_back(outcome);
        };
        if (c.op == Op::stopAndRemove) {
            runTask(run(manager.stopAndRemove(true)), kLimit);
        } else {
            auto first = run(manager.disconnect());
            ASSERT_TRUE(manager.isDisconnecting());
            if (c.op == Op::twoDisconnects)
                runTask(run(manager.disconnect()), kLimit);
            runTask(std::move(first), kLimit);
        }

        ASSERT_EQ(raised.size(), c.op == Op::twoDisconnects ? 2u : 1u);
        for (const Raised &outcome : raised) {
            ASSERT_TRUE(outcome.hostError) << "the refused stop was passed over";
            EXPECT_TRUE(outcome.hostError->is(HostError::domain, HostError::limitExceeded))
                << outcome.hostError->what();
            EXPECT_EQ(outcome.asStopError, c.op != Op::stopAndRemove);
        }
        ASSERT_TRUE(manager.current()) << "the VPN in use was given up while the host still has it";
        EXPECT_EQ(manager.current()->type, inUse.type);
        EXPECT_EQ(manager.current()->subID, inUse.subID);
        EXPECT_FALSE(manager.isDisconnecting());
        EXPECT_NE(c.inUse == VPNType::openVPN ? s_state->tunnel : s_state->personal, VPNStatus::disconnected);

        // Once the host takes the stop, the same disconnect ends with the VPN down and none in use.
        s_host->refuse(c.refused, {});
        EXPECT_NO_THROW(runTask(manager.disconnect(), kLimit));
        EXPECT_FALSE(manager.current());
        EXPECT_EQ(s_state->tunnel, VPNStatus::disconnected);
        EXPECT_EQ(s_state->personal, VPNStatus::disconnected);
    }
}

} // namespace
