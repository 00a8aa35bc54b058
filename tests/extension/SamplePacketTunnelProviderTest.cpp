// The extension's own sample provider: configuration checks, fixed settings,
// messages and packets, with a recording system underneath.

#include "extension/ExtensionMain/PacketTunnelProvider.h"
#include "tests/tunnel/provider/RecordingPlatform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::RecordingPlatform;

namespace {

// A minimal profile kept as bytes; the "ovpn as text" case below expects the start to fail when
// the same profile is stored as a QString.
const QByteArray kProfile = "client\ndev tun\nremote 127.0.0.1 1\nauth-user-pass\n";

class SamplePacketTunnelProviderTest : public testing::Test {
protected:
    // Each call builds a provider over the fixture's current `platform` and runtime directory. A
    // case that replaces `platform` must do so before calling this.
    std::unique_ptr<ExtensionMain::PacketTunnelProvider> makeProvider()
    {
        OpenVPNAdapter::Options options;
        options.program = QStringLiteral(KX_IDLE_ENGINE);
        options.runtimeDirectory = runtime.path();
        return std::make_unique<ExtensionMain::PacketTunnelProvider>(platform, options);
    }

    // The configuration a start needs. Each failure case below removes or changes exactly one
    // piece of it.
    QVariantMap complete() const
    {
        return { { "username", QStringLiteral("u1") }, { "password", QStringLiteral("pw") }, { "ovpn", kProfile } };
    }

    QTemporaryDir runtime;
    RecordingPlatform platform;
};

TEST_F(SamplePacketTunnelProviderTest, IncompleteConfigurationFinishesTheStartWithAnError)
{
    struct Case {
        const char *name;
        std::function<void(RecordingPlatform &)> spoil;
    };
    // Each case spoils one input of an otherwise complete setup, so a failure is caused by that
    // one change.
    const Case cases[] = {
        { "no provider configuration", [](auto &p) { p.configuration.reset(); } },
        { "no ovpn", [](auto &p) { p.configuration->remove("ovpn"); } },
        { "ovpn as text", [](auto &p) { p.configuration->insert("ovpn", QString::fromUtf8(kProfile)); } },
        { "no username", [](auto &p) { p.configuration->remove("username"); } },
        { "no server address", [](auto &p) { p.server.reset(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recording for every case, so `applied`, `exits` and `server` from an earlier
        // case cannot leak into the next.
        platform = RecordingPlatform();
        platform.configuration = complete();
        c.spoil(platform);
        auto provider = makeProvider();
        // The outer optional records whether the completion ran at all, and the inner one the
        // error it gave. The ASSERT below needs the completion to have run before startTunnel
        // returns.
        std::optional<std::optional<TunnelError>> outcome;
        provider->startTunnel({}, [&](std::optional<TunnelError> error) { outcome = error; });
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(*outcome) << "the start fails";
        EXPECT_TRUE(platform.applied.empty()) << "nothing applied";
        EXPECT_FALSE(provider->vpnAdapter().isRunning());
        // A bad configuration fails only the start; the provider must not end the process.
        EXPECT_TRUE(platform.exits.empty()) << "the process goes on";
    }
}

TEST_F(SamplePacketTunnelProviderTest, StartAppliesFixedSettingsAndWaitsForConnected)
{
    platform.configuration = complete();
    platform.configuration->insert("isDebugMode", true);
    auto provider = makeProvider();
    bool finished = false;
    provider->startTunnel({}, [&](std::optional<TunnelError>) { finished = true; });
    // The completion is held back until the connected event. Only the settings and the engine
    // start happen at once.
    EXPECT_FALSE(finished) << "the start ends at the connected event";
    EXPECT_TRUE(provider->hasStartHandler());
    EXPECT_EQ(provider->secAutoConnect(), 0);
    ASSERT_EQ(platform.applied.size(), 1u);
    // The applied settings must equal the provider's own fixedSettings for this address and
    // interface name. DNS must point at that same address.
    EXPECT_EQ(*platform.applied[0], ExtensionMain::PacketTunnelProvider::fixedSettings("127.0.0.1", "kxtun0"));
    EXPECT_EQ(platform.applied[0]->dnsSettings->servers, QStringList { "127.0.0.1" });
    EXPECT_TRUE(provider->vpnAdapter().isRunning());

    // The third argument marks the error as not fatal, so the start stays pending.
    provider->handleError(OpenVPNAdapterError(OpenVPNAdapterError::Code::engineError, "soft", false));
    EXPECT_FALSE(finished) << "a non-fatal error leaves the start pending";
    provider->handleEvent(int(OpenVPNAdapterEvent::connected), std::nullopt);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(provider->hasStartHandler());

    // After the start, reconnecting sets reasserting on the platform and a later connected clears
    // it.
    provider->handleEvent(int(OpenVPNAdapterEvent::reconnecting), std::nullopt);
    EXPECT_TRUE(platform.reasserting());
    provider->handleEvent(int(OpenVPNAdapterEvent::connected), std::nullopt);
    EXPECT_FALSE(platform.reasserting());
    // Once the start has finished, a fatal error can no longer fail it, so the tunnel is cancelled
    // with the error's message.
    provider->handleError(OpenVPNAdapterError(OpenVPNAdapterError::Code::engineError, "gone", true));
    ASSERT_EQ(platform.cancels.size(), 1u) << "a fatal error after the start cancels the tunnel";
    EXPECT_EQ(platform.cancels[0]->message, QStringLiteral("gone"));
}

TEST_F(SamplePacketTunnelProviderTest, FatalErrorDuringTheStartFailsIt)
{
    platform.configuration = complete();
    // secAutoConnect is read from the configuration at start. The previous test shows it is 0 when
    // absent.
    platform.configuration->insert("secAutoConnect", qint64(7));
    auto provider = makeProvider();
    std::optional<std::optional<TunnelError>> outcome;
    provider->startTunnel({}, [&](std::optional<TunnelError> error) { outcome = error; });
    EXPECT_EQ(provider->secAutoConnect(), 7);
    provider->handleError(OpenVPNAdapterError(OpenVPNAdapterError::Code::engineError, "AUTH_FAILED", true));
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->message, QStringLiteral("AUTH_FAILED"));
    // The fatal error went to the pending start, so no cancel is recorded.
    EXPECT_TRUE(platform.cancels.empty());
}

TEST_F(SamplePacketTunnelProviderTest, MessagesEchoAndPacketsAreIPv4)
{
    auto provider = makeProvider();
    // Quoted text, raw bytes and an empty message must each come back unchanged through the reply
    // callback.
    for (const QByteArray &message : { QByteArray("\"status\""), QByteArray("\x01\x02"), QByteArray() }) {
        std::optional<QByteArray> reply;
        provider->handleAppMessage(message, [&](std::optional<QByteArray> data) { reply = data; });
        EXPECT_EQ(reply, message);
    }
    EXPECT_TRUE(provider->writePackets({ "a", "b" }, { 30, 30 }));
    // Each written packet is recorded with protocol value 2, which this test takes as IPv4.
    EXPECT_EQ(platform.writtenProtocols, (QList<int> { 2, 2 }));

    bool stopped = false;
    provider->stopTunnel(0, [&] { stopped = true; });
    EXPECT_TRUE(stopped) << "with no engine running the stop completes at once";
    EXPECT_TRUE(platform.exits.empty());
}

} // namespace
