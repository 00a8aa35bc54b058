/*
 * Exercises PacketTunnelProviderState through a subclass that only counts cancelTunnelWithError
 * calls, with Qt log output captured for the PacketTunnel.OpenVPN category. The cases cover the
 * defaults of a new provider and the debug-mode gate on log. They also cover completeStop, which
 * writes a stop status both to memory and to the status file and cancels the tunnel, and
 * cancelTask, which ends a pending sleep through its CancelToken.
 */
#include "tunnel/state/PacketTunnelProviderState.h"

#include "platform/async/Clock.h"
#include "tunnel/config/MainBundle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;

namespace {

// The provider's tunnel-host side reduced to what these operations use.
class Provider : public PacketTunnelProviderState {
public:
    // Stands in for ending the tunnel: it counts the calls and records whether a non-null error
    // came with the last one.
    void cancelTunnelWithError(std::exception_ptr error) override
    {
        ++cancels;
        cancelledWithError = error != nullptr;
    }
    int cancels = 0;
    bool cancelledWithError = false;
};

// The handler is a plain function pointer, so lines go to a static list that each new capture
// clears; the destructor puts the previous handler back.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Only lines of the PacketTunnel.OpenVPN category are kept; the others are dropped, not
        // passed on.
        if (QByteArray(context.category) == "PacketTunnel.OpenVPN")
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

ProviderConfig configWithDebug(bool debug)
{
    ProviderConfig config;
    config.subID = QStringLiteral("SUB-1");
    config.isDebugMode = debug;
    return config;
}

} // namespace

TEST(PacketTunnelProviderStateTest, FreshProviderHoldsNothing)
{
    Provider provider;
    EXPECT_FALSE(provider.config.has_value());
    EXPECT_FALSE(provider.status.has_value());
    EXPECT_FALSE(provider.task.has_value());
    EXPECT_FALSE(provider.connectInfo.has_value());
    EXPECT_FALSE(provider.stopHandler);
    EXPECT_EQ(provider.reconnectCount, 0);
    EXPECT_FALSE(provider.isNeedTerminated);
    EXPECT_EQ(provider.step.getCurrent(), OpenVPNConnectState::service);
    // The keychain's default base directory, trailing slash included.
    EXPECT_EQ(provider.keychain.baseDirectory(), "/var/tmp/");
    // Compares addresses: the provider refers to the shared instance rather than holding its own.
    EXPECT_EQ(&provider.apiManager, &APIManager::shared());
}

TEST(PacketTunnelProviderStateTest, DebugLogNeedsAConfigurationWithTheFlagOn)
{
    struct Case {
        const char *name;
        std::optional<ProviderConfig> config;
        QStringList expected;
    } cases[] = {
        { "before any start", std::nullopt, {} },
        { "debug off", configWithDebug(false), {} },
        { "debug on", configWithDebug(true), { "[Log] 🟣 restart" } },
    };
    // Logging needs both a configuration and isDebugMode on, and the logged line gets a "[Log] "
    // prefix.
    for (const Case &c : cases) {
        LogCapture capture;
        Provider provider;
        provider.config = c.config;
        provider.log(QStringLiteral("🟣 restart"));
        EXPECT_EQ(capture.lines(), c.expected) << c.name;
    }
}

TEST(PacketTunnelProviderStateTest, CompleteStopLeavesStopEverywhere)
{
    QTemporaryDir base;
    // With this identifier the status file lands under net.example.App, as the path below shows;
    // the identifier is cleared at the end so later tests see none.
    MainBundle::setIdentifier(QStringLiteral("net.example.App.systemextension"));
    LogCapture capture;
    Provider provider;
    provider.config = configWithDebug(true);
    provider.keychain.setBaseDirectory(base.path());
    // A non-stop status set beforehand shows that completeStop overwrites it.
    provider.status = OpenVPNMessageResponse::connecting(OpenVPNConnectState::fail, 0);

    provider.completeStop();

    ASSERT_TRUE(provider.status.has_value());
    EXPECT_EQ(provider.status->kind(), OpenVPNMessageResponse::Case::stop);
    QFile file(base.path() + QStringLiteral("/net.example.App/") + QString::number(::geteuid())
        + QStringLiteral("/status.data"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "stop");
    // completeStop cancels the tunnel exactly once and passes no error.
    EXPECT_EQ(provider.cancels, 1);
    EXPECT_FALSE(provider.cancelledWithError);
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("[Log] 🛑 완전 중지, 재시작 X 🛑")));
    MainBundle::setIdentifier(QString());
}

TEST(PacketTunnelProviderStateTest, CancelTaskWithoutTaskOnlyLogs)
{
    LogCapture capture;
    Provider provider;
    provider.config = configWithDebug(true);
    // With no task there is nothing to cancel: only the log line appears and the tunnel is not
    // cancelled.
    provider.cancelTask();
    EXPECT_EQ(capture.lines(), QStringList { "[Log] 🛑 Cancel Task" });
    EXPECT_FALSE(provider.task.has_value());
    EXPECT_EQ(provider.cancels, 0);
}

TEST(PacketTunnelProviderStateTest, CancelTaskEndsTheLoopsSleepWithCancellation)
{
    // now() staying at zero below shows that no virtual time passed, so the sleep ended by
    // cancellation rather than by its 5 s running out.
    VirtualClock clock;
    ScopedClock installed(clock);
    Provider provider;
    provider.task = CancelToken::make();

    enum class End { running, slept, cancelled } end = End::running;
    auto loop = [&](CancelToken token) -> QCoro::Task<void> {
        try {
            // The reset step's pause.
            co_await Clock::shared().sleep(5s, token);
            end = End::slept;
        } catch (const CancellationError &) {
            end = End::cancelled;
        }
    };
    // The coroutine runs until its sleep on the provider's token and suspends there, which the
    // sleeper count confirms.
    auto running = loop(*provider.task);
    ASSERT_EQ(clock.sleepers(), 1);

    // Cancelling resumes the sleeper with CancellationError before cancelTask returns, and it
    // clears the provider's task.
    provider.cancelTask();

    EXPECT_EQ(end, End::cancelled);
    EXPECT_EQ(clock.sleepers(), 0);
    EXPECT_EQ(clock.now(), Duration(0));
    EXPECT_FALSE(provider.task.has_value());
}
