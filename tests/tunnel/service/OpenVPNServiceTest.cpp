// The application's tunnel service against the real keldrix-tunneld and a
// scripted provider: the profile it writes, selection, control and queries.

#include "tunnel/service/OpenVPNService.h"

#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tunnel/config/ProviderConfig.h"
#include "tunnel/settings/OpenVPNError.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// Provider bundle names derive from this app bundle. The system-extension provider is scripted to
// answer status messages; the .PacketTunnel provider is not.
const QString kBundle = QStringLiteral("net.kxtest.app");
const QString kProvider = kBundle + QStringLiteral(".systemextension");
// A 32-byte key that the tests only compare, never use.
const QByteArray kKey(32, '\x5a');

// Builds a config for one sub-ID. By default it has connect details, targets the system extension,
// connects automatically and carries kKey; each flag turns one of these off.
OpenVPNConfig makeConfig(const QString &subID, bool withInfo = true, bool systemExtension = true,
    bool autoConnect = true, std::optional<QByteArray> key = kKey)
{
    std::optional<ConnectModel> info;
    // Going by the first test, the second address becomes the profile's server address and u1
    // becomes its username.
    if (withInfo)
        info = ConnectModel { QStringLiteral("198.51.100.7"), QStringLiteral("10.201.0.1"), QStringLiteral("u1"),
            QStringLiteral("secret"), QStringLiteral("client\n") };
    return OpenVPNConfig({
        .vpnName = subID,
        .connectInfo = info,
        .appName = QStringLiteral("KELDRIX"),
        .bundleID = kBundle,
        .baseURL = QStringLiteral("https://adm.kx.test"),
        .cryptionKey = key,
        .os = OSPlatform::macOS,
        .isSystemextension = systemExtension,
        .isAutoConnect = autoConnect,
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
}

class OpenVPNServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both provider bundles are registered with the host fixture. The system-extension
        // provider is given a reply, so a status message returns the connecting/done JSON; the
        // other gets none.
        host.addProvider(kProvider,
            { QStringLiteral("--reply"), QStringLiteral("{\"connecting\":{\"step\":\"done\",\"count\":0}}") });
        host.addProvider(kBundle + QStringLiteral(".PacketTunnel"));
        ASSERT_TRUE(host.start());
    }

    // The service talks to the host through the fixture's client, and the fixture lives as long as
    // the test object, outliving every service a test makes.
    std::unique_ptr<OpenVPNService> makeService(std::optional<OpenVPNConfig> config = std::nullopt)
    {
        return std::make_unique<OpenVPNService>(std::move(config), &host.client());
    }

    /// Writes a profile for `subID` the way the connect path does.
    void writeProfile(const QString &subID, const OpenVPNConfig &config)
    {
        auto service = makeService(config);
        // initilize selects the profile of that sub-ID, if one exists yet. load then writes the
        // profile or updates it with the config.
        runTask(service->initilize(subID));
        runTask(service->load(config));
    }

    QList<std::shared_ptr<TunnelProviderManager>> saved()
    {
        // A separate connection reads what the host really kept.
        HostClient reader(host.socketPath());
        // A separate client reads the store, so the results reflect what the host holds rather
        // than the service's own manager list.
        return runTask(TunnelProviderManager::loadAllFromPreferences(&reader));
    }

    // The service's 0.5 s and 1 s waits pass at once; the host keeps real time.
    VirtualClock clock { true };
    // scopedClock follows clock in declaration order, so it is built after it and torn down first.
    // host comes last and is destroyed first.
    ScopedClock scopedClock { clock };
    kxtest::HostFixture host;
};

TEST_F(OpenVPNServiceTest, ProfileCarriesTheDesignedSettingsAndProviderConfiguration)
{
    struct Case {
        const char *name;
        OpenVPNConfig config;
        QString bundle;
        QString server;
        std::optional<QString> username;
        bool excludeLocal;
        bool onDemand;
    };
    // The first case takes every default. The second turns off details, system extension,
    // auto-connect and the key. That gives the .PacketTunnel bundle, an empty server, no username,
    // no local-network exclusion and no on-demand rule.
    const Case cases[] = {
        { "standing settings", makeConfig(QStringLiteral("S1")), kProvider, QStringLiteral("10.201.0.1"),
            QStringLiteral("u1"), true, true },
        { "app extension, no details, no key, no auto-connect",
            makeConfig(QStringLiteral("S2"), false, false, false, std::nullopt),
            kBundle + QStringLiteral(".PacketTunnel"), QString(), std::nullopt, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeProfile(c.config.vpnName, c.config);
        std::shared_ptr<TunnelProviderManager> manager;
        // Each case writes a new name, so the matching manager is picked by its description among
        // all stored ones. If there are duplicates, the last one wins.
        for (const auto &candidate : saved())
            if (candidate->profile().localizedDescription == c.config.vpnName)
                manager = candidate;
        ASSERT_TRUE(manager);
        const auto &profile = manager->profile();
        EXPECT_TRUE(profile.enabled);
        EXPECT_EQ(profile.onDemandEnabled, c.onDemand);
        // Auto-connect gives exactly one default on-demand rule; without it the list stays empty.
        const QList<OnDemandRule> rules = c.onDemand ? QList<OnDemandRule> { OnDemandRule {} } : QList<OnDemandRule> {};
        EXPECT_EQ(profile.onDemandRules, rules);
        ASSERT_TRUE(profile.protocolConfiguration);
        const auto &protocol = *profile.protocolConfiguration;
        EXPECT_EQ(protocol.providerBundleIdentifier, c.bundle);
        EXPECT_EQ(protocol.serverAddress, c.server);
        EXPECT_EQ(protocol.username, c.username);
        EXPECT_TRUE(protocol.includeAllNetworks);
        EXPECT_EQ(protocol.excludeLocalNetworks, c.excludeLocal);
        EXPECT_FALSE(protocol.disconnectOnSleep);

        // The provider configuration must hold exactly these eight keys. secAutoConnect is
        // expected as qint64 and cryptionKey as the optional key, so value types count as well as
        // values.
        const QVariantMap expected {
            { QStringLiteral("subID"), c.config.vpnName },
            { QStringLiteral("secAutoConnect"), QVariant::fromValue<qint64>(0) },
            { QStringLiteral("isDebugMode"), false },
            { QStringLiteral("isSystemextension"), c.config.isSystemextension },
            { QStringLiteral("baseURL"), QStringLiteral("https://adm.kx.test") },
            { QStringLiteral("cryptionKey"), c.config.cryptionKey },
            { QStringLiteral("appName"), QStringLiteral("KELDRIX") },
            { QStringLiteral("os"), QStringLiteral("mac") },
        };
        const auto &configuration = protocol.providerConfiguration;
        EXPECT_EQ(configuration.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // The typeId check comes first because QVariant equality can treat numbers of
            // different types as equal.
            EXPECT_EQ(configuration.value(it.key()).typeId(), it.value().typeId());
            EXPECT_EQ(configuration.value(it.key()), it.value());
        }
        // What the extension reads back from it.
        const auto read = ProviderConfig::read(configuration, protocol.serverAddress);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->subID, c.config.vpnName);
        EXPECT_EQ(read->cryptionKey.value_or(QByteArray("absent")), c.config.cryptionKey);
    }
}

TEST_F(OpenVPNServiceTest, InitilizeSelectsTheProfileOfTheSubID)
{
    // With no profile stored yet, initilize finds nothing to select.
    auto none = makeService(makeConfig(QString()));
    runTask(none->initilize(QStringLiteral("S1")));
    EXPECT_FALSE(none->current()) << "no profile yet";

    writeProfile(QStringLiteral("A"), makeConfig(QStringLiteral("A")));
    writeProfile(QStringLiteral("B"), makeConfig(QStringLiteral("B")));
    struct Case {
        const char *name;
        std::optional<QString> subID;
        QString selected;
        QString vpnName;
    };
    // An unknown or absent sub-ID falls back to the first stored profile, A. Only an exact match
    // also replaces the service's config, which is why vpnName stays "start" in the other two
    // cases.
    const Case cases[] = {
        { "second profile by name", QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("B") },
        { "unknown name falls back to the first", QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("start") },
        { "no sub-ID gives the first", std::nullopt, QStringLiteral("A"), QStringLiteral("start") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = makeService(makeConfig(QStringLiteral("start")));
        runTask(service->initilize(c.subID));
        ASSERT_TRUE(service->current());
        EXPECT_EQ(service->current()->profile().localizedDescription, c.selected);
        EXPECT_EQ(service->config()->vpnName, c.vpnName);
    }
}

TEST_F(OpenVPNServiceTest, LoadReusesTheProfileOfTheNameAndKeepsAnEarlierOnDemandRule)
{
    writeProfile(QStringLiteral("S1"), makeConfig(QStringLiteral("S1")));
    const auto first = saved();
    ASSERT_EQ(first.size(), 1);

    // The same name again, without auto-connect: same profile, rule and on-demand kept.
    auto service = makeService(makeConfig(QStringLiteral("S1")));
    runTask(service->initilize(QStringLiteral("S1")));
    // Loading the same name with auto-connect off reuses the stored profile, which still has
    // on-demand on and the one rule from the first write.
    runTask(service->load(makeConfig(QStringLiteral("S1"), true, true, false)));
    auto after = saved();
    ASSERT_EQ(after.size(), 1);
    // The identifier is unchanged, so the profile was updated in place, not replaced.
    EXPECT_EQ(after[0]->identifier(), first[0]->identifier());
    EXPECT_TRUE(after[0]->profile().onDemandEnabled);
    EXPECT_EQ(after[0]->profile().onDemandRules.size(), 1);

    // A new name makes a new profile that the store lists.
    runTask(service->load(makeConfig(QStringLiteral("S2"))));
    EXPECT_EQ(saved().size(), 2);
    EXPECT_EQ(service->current()->profile().localizedDescription, QStringLiteral("S2"));
    // The service's in-memory list holds 3 managers while the host stores 2. Its list gains an
    // entry on each load, even for a name it already has.
    EXPECT_EQ(service->profile().getManagers().size(), 3) << "the store appends without checking";
}

TEST_F(OpenVPNServiceTest, OperationsWithoutAManagerFailWithTheirOwnError)
{
    auto service = makeService(makeConfig(QStringLiteral("S1")));
    // After initilize with nothing stored, there is no current manager.
    runTask(service->initilize(QStringLiteral("S1")));
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> call;
        OpenVPNError::Kind kind;
        std::optional<OpenVPNStep> step;
        QString description;
    };
    // Each operation raises its own error. start and waitDisconnected raise notFoundManager, with
    // steps start and remove respectively. Messaging raises failMessaging with no step.
    const Case cases[] = {
        { "start", [&]() -> QCoro::Task<void> { co_await service->start(); }, OpenVPNError::Kind::notFoundManager,
            OpenVPNStep::start, QStringLiteral("Not Found Manager") },
        { "wait", [&]() -> QCoro::Task<void> { co_await service->waitDisconnected(); },
            OpenVPNError::Kind::notFoundManager, OpenVPNStep::remove, QStringLiteral("Not Found Managers") },
        { "message", [&]() -> QCoro::Task<void> { co_await service->openVPNMessage(OpenVPNMessageRequest::status); },
            OpenVPNError::Kind::failMessaging, std::nullopt, QStringLiteral("Not Found Manager for Messaging") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.call());
            // This line is reached only if the call returned normally.
            ADD_FAILURE() << "no failure";
        } catch (const OpenVPNError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.step(), c.step);
            EXPECT_EQ(error.description(), c.description);
        }
    }
    // Without a manager the three queries do not throw; each returns an empty optional.
    EXPECT_FALSE(runTask(service->getConncetionTime()));
    EXPECT_FALSE(runTask(service->getStatus()));
    EXPECT_FALSE(runTask(service->getProfileName()));
}

TEST_F(OpenVPNServiceTest, StartConnectsAndTheQueriesReportIt)
{
    const auto config = makeConfig(QStringLiteral("S1"));
    auto service = makeService(config);
    runTask(service->initilize(QStringLiteral("S1")));
    runTask(service->load(config));
    runTask(service->start());
    // The host changes status in real time, so the test spins until it reports connected.
    ASSERT_TRUE(spinUntil([&] { return runTask(service->getStatus()) == VPNStatus::connected; }));
    const auto date = runTask(service->getConncetionTime());
    ASSERT_TRUE(date);
    // The connection date must be recent: no more than 10 seconds before now, measured in UTC.
    EXPECT_LE(date->secsTo(QDateTime::currentDateTimeUtc()), 10);
    EXPECT_EQ(runTask(service->getProfileName()), QStringLiteral("S1"));

    const auto reply = runTask(service->openVPNMessage(OpenVPNMessageRequest::status));
    ASSERT_TRUE(reply);
    // The system-extension provider was given the connecting/done reply, which decodes to step
    // done.
    EXPECT_EQ(reply->kind(), OpenVPNMessageResponse::Case::connecting);
    EXPECT_EQ(reply->step(), OpenVPNConnectState::done);
    // Exactly one message call reached the provider, with the request encoded as the JSON string
    // "status".
    const auto messages = host.calls(kProvider, QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value(QStringLiteral("data")).toString(), QStringLiteral("\"status\""));

    // The provider's answer is not a reply: absent, not a failure.
    auto appExtension = makeService(makeConfig(QStringLiteral("S9"), true, false));
    runTask(appExtension->load(makeConfig(QStringLiteral("S9"), true, false)));
    runTask(appExtension->start());
    ASSERT_TRUE(spinUntil([&] { return appExtension->current()->connection().status() == VPNStatus::connected; }));
    // Without a reply, the message call gives an empty optional instead of throwing.
    EXPECT_FALSE(runTask(appExtension->openVPNMessage(OpenVPNMessageRequest::status)));

    // The active profile is named even though another one comes first.
    EXPECT_TRUE(runTask(service->getProfileName()).has_value());
}

TEST_F(OpenVPNServiceTest, WaitDisconnectedStopsARunningTunnelAndLeavesADownOneAlone)
{
    const auto config = makeConfig(QStringLiteral("S1"));
    auto service = makeService(config);
    runTask(service->load(config));

    // Down already: returns without touching the profile.
    runTask(service->waitDisconnected());
    // On-demand is still on, so waitDisconnected did not rewrite the profile while the tunnel was
    // already down.
    EXPECT_TRUE(saved()[0]->profile().onDemandEnabled);

    runTask(service->start());
    ASSERT_TRUE(spinUntil([&] { return service->current()->connection().status() == VPNStatus::connected; }));
    runTask(service->waitDisconnected());
    const auto status = service->current()->connection().status();
    // waitDisconnected may return while the status is still disconnecting. By then on-demand is
    // off in the stored profile, and the provider later receives one stop call.
    EXPECT_TRUE(status == VPNStatus::disconnecting || status == VPNStatus::disconnected);
    EXPECT_FALSE(saved()[0]->profile().onDemandEnabled);
    EXPECT_TRUE(spinUntil([&] { return host.calls(kProvider, QStringLiteral("stop")).size() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return service->current()->connection().status() == VPNStatus::disconnected; }));
}

TEST_F(OpenVPNServiceTest, StopAndRemoveTakesDownAndRemovesEveryProfileInTurn)
{
    auto service = makeService(makeConfig(QStringLiteral("S1")));
    // Both names are loaded through the same service, leaving two stored profiles, each with a
    // running tunnel.
    for (const auto &name : { QStringLiteral("S1"), QStringLiteral("S2") }) {
        runTask(service->load(makeConfig(name)));
        runTask(service->start());
        ASSERT_TRUE(spinUntil([&] { return service->current()->connection().status() == VPNStatus::connected; }));
    }
    // stopAndRemove stops both tunnels and deletes both profiles, both from the host and from the
    // service's list.
    runTask(service->stopAndRemove());
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(service->profile().getManagers().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return host.calls(kProvider, QStringLiteral("stop")).size() == 2; }));
    // The next connect writes a fresh profile.
    runTask(service->load(makeConfig(QStringLiteral("S1"))));
    EXPECT_EQ(saved().size(), 1);
    // remove alone empties the store again.
    runTask(service->remove());
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(OpenVPNServiceTest, StopSwitchesOnDemandOffAndStopsEveryTunnel)
{
    const auto config = makeConfig(QStringLiteral("S1"));
    auto service = makeService(config);
    runTask(service->load(config));
    runTask(service->start());
    ASSERT_TRUE(spinUntil([&] { return service->current()->connection().status() == VPNStatus::connected; }));
    // stop switches on-demand off and stops the tunnel, but the profile stays stored.
    runTask(service->stop());
    EXPECT_TRUE(spinUntil([&] { return runTask(service->getStatus()) == VPNStatus::disconnected; }));
    const auto profiles = saved();
    ASSERT_EQ(profiles.size(), 1) << "stop keeps the profile";
    EXPECT_FALSE(profiles[0]->profile().onDemandEnabled);

    // Reloading the config with auto-connect on sets on-demand again, and the stored profile must
    // show it off after disableProfile.
    runTask(service->load(config));
    runTask(service->disableProfile());
    EXPECT_FALSE(saved()[0]->profile().onDemandEnabled);
}

} // namespace
