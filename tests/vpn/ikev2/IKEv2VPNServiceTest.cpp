// IKEv2VPNService against the real tunnel host and its personal-VPN module in
// this process, with a scripted stand-in for charon's VICI socket (so the test
// decides when a tunnel is down) and a virtual clock for the bounded waits.

#include "vpn/ikev2/IKEv2VPNService.h"

#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/personal/PersonalVPNModule.h"
#include "tests/support/RunTask.h"
#include "tests/support/ViciStandIn.h"
#include "tests/vpn/ikev2/TestCertificate.h"
#include "vpn/ikev2/IKEv2Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace kx;
using namespace std::chrono_literals;
using kx::vici::ViciMessage;
using kx::vici::ViciPacket;

namespace {

// Fixture that runs a whole personal-VPN stack in one process: a tunnel host with its
// PersonalVPNModule, a HostClient on the host's socket, and a PersonalVPNManager over that client.
// Every file they touch lives in m_dir, and a ViciStandIn answers on the charon socket path.
// Members are destroyed in reverse order of declaration, so the manager and client go before the
// host, module and charon, and m_dir is removed last.
class IKEv2VPNServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests store and read passwords through m_keychain, a SecretServiceKeychain, so
        // without a session bus the whole fixture is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a Secret Service: run through tests/support/with-secret-service.sh";
        // Created before the module so that something answers at the module's viciSocket path, the
        // same charon.vici file, when open() runs.
        m_charon = std::make_unique<kxtest::ViciStandIn>(m_dir.filePath("charon.vici"));
        m_module = std::make_shared<tunneld::PersonalVPNModule>(moduleSettings(), m_host);
        m_module->open();
        // Starts are refused until the module has taken stock of charon.
        ASSERT_TRUE(kxtest::spinUntil([&] { return !m_slot->isHeldBack(); }));
        // The module is added and the host starts listening only after the slot stops holding
        // back. The client then connects to that same tunneld.sock path.
        m_host.addModule(m_module);
        m_host.listen(m_dir.filePath("tunneld.sock"));
        m_client = std::make_unique<hostlink::HostClient>(m_dir.filePath("tunneld.sock"));
        // Tests read status and lastDisconnectError from this manager, and each IKEv2VPNService
        // gets a raw pointer to it. As a fixture member it outlives every service built in a test
        // body.
        m_manager = std::make_unique<PersonalVPNManager>(*m_client, m_keychain);
    }

    /// The module's files in the test's folder. The network changes are recorded for real, but `ip` and
    /// `resolvectl` are never run: only the test's own resolv.conf changes.
    tunneld::PersonalVPNModule::Settings moduleSettings()
    {
        if (!m_record) {
            m_record = std::make_shared<tunneld::NetworkChangeRecord>(
                tunneld::NetworkChangeRecord::Options { m_dir.filePath("state/network-changes.json"), "true", "true" });
            m_record->open();
        }
        tunneld::PersonalVPNModule::Settings settings;
        settings.viciSocket = m_dir.filePath("charon.vici");
        settings.profileDirectory = m_dir.filePath("personal");
        settings.dnsFile = m_dir.filePath("charon-dns.conf");
        // The shell's true command does nothing and exits with success, so route changes are
        // recorded without touching the machine.
        settings.network.ipProgram = "true";
        settings.network.dns.resolvConfPath = m_dir.filePath("resolv.conf");
        settings.network.dns.resolvedSocketPath = m_dir.filePath("no-resolved");
        settings.networkRecord = m_record;
        // The fixture's own slot: SetUp watches isHeldBack on it, and tests claim and release it
        // directly to play another user's tunnel.
        settings.slot = m_slot;
        return settings;
    }

    IKEv2Config config() const
    {
        return *IKEv2Config::make("net.ZORVENTIAL.KELDRIXforMac", "S1", "203.0.113.7", "192.0.2.1", "alice", "pw",
            QString::fromLatin1(m_caPEM));
    }

    // Saves the profile and brings the tunnel up, with time moving by itself.
    void connect(IKEv2VPNService &service)
    {
        // Auto-advance lets the waits inside load and start pass on their own, including load's
        // one second checked below. Turning it off afterwards leaves every later tick to the test.
        m_clock.setAutoAdvance(true);
        kxtest::runTask(service.load(config()));
        kxtest::runTask(service.start());
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::connected; }));
        m_clock.setAutoAdvance(false);
    }

    // Declared first so it is destroyed last, after everything that keeps files in it.
    QTemporaryDir m_dir;
    std::shared_ptr<tunneld::NetworkChangeRecord> m_record;
    std::shared_ptr<tunneld::TunnelSlot> m_slot = std::make_shared<tunneld::TunnelSlot>();
    VirtualClock m_clock;
    // Built after m_clock, so it is destroyed before the clock it was given.
    ScopedClock m_scoped { m_clock };
    keychain::SecretServiceKeychain m_keychain;
    // A new CA for each fixture, so no test depends on another's certificate.
    QByteArray m_caPEM = kxtest::makeCertificatePEM("Service CA");
    // A unique_ptr so that a test can reset it, leaving nothing to answer on the charon socket.
    std::unique_ptr<kxtest::ViciStandIn> m_charon;
    tunneld::TunnelHost m_host;
    std::shared_ptr<tunneld::PersonalVPNModule> m_module;
    std::unique_ptr<hostlink::HostClient> m_client;
    std::unique_ptr<PersonalVPNManager> m_manager;
};

} // namespace

// When nothing is up, waitDisconnected must return without sleeping and without asking charon to
// terminate anything. The service's reported status differs between the two cases: invalid with no
// profile, disconnected with a saved one.
TEST_F(IKEv2VPNServiceTest, WaitDisconnectedReturnsAtOnceWhenNothingIsUp)
{
    struct Case {
        const char *name;
        bool saved;
        VPNStatus status;
    };
    for (const Case c : { Case { "never configured", false, VPNStatus::invalid },
             Case { "saved, never started", true, VPNStatus::disconnected } }) {
        SCOPED_TRACE(c.name);
        // Each case builds its own service with no configuration, and only the saved case loads
        // one.
        IKEv2VPNService service(std::nullopt, false, false, m_manager.get(), m_keychain);
        if (c.saved) {
            m_clock.setAutoAdvance(true);
            kxtest::runTask(service.load(config()));
            m_clock.setAutoAdvance(false);
        }
        EXPECT_EQ(kxtest::runTask(service.getStatus()), c.status);
        // Comparing the virtual clock before and after the wait shows whether it slept.
        const auto before = m_clock.now();
        kxtest::runTask(service.waitDisconnected());
        EXPECT_EQ(m_clock.now(), before) << "the wait slept";
        EXPECT_EQ(m_charon->count("terminate"), 0) << "the wait stopped something";
    }
}

// waitDisconnected sends one stop, then checks once per virtual second for at most five checks. In
// the first case charon finishes the stop just before the third tick: the checks at 1s and 2s see
// disconnecting, and the one at 3s sees disconnected, so the wait ends after 3s. In the second
// case it never does, and the wait gives up with a timeout after 5s.
TEST_F(IKEv2VPNServiceTest, WaitDisconnectedEndsAtTheCheckThatSeesTheTunnelDown)
{
    struct Case {
        const char *name;
        int downBeforeCheck; // 0: never
        bool timesOut;
        Duration ends;
    };
    const Case cases[] = {
        { "down at the third check", 3, false, 3s },
        { "still disconnecting after five checks", 0, true, 5s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IKEv2VPNService service(config(), false, false, m_manager.get(), m_keychain);
        connect(service);
        // charon takes terminate requests but does not finish them until released, so the status
        // stays disconnecting as long as the test wants.
        m_charon->holdTerminate(true);
        const int terminatesBefore = m_charon->count("terminate");
        const auto start = m_clock.now();

        bool done = false;
        std::optional<IKEv2Error> error;
        // A named lambda: its captures must outlive the coroutine.
        auto wait = [&]() -> QCoro::Task<void> {
            // The timeout arrives as an IKEv2Error. Catching it inside the lambda lets done be set
            // on both paths.
            try {
                co_await service.waitDisconnected();
            } catch (const IKEv2Error &e) {
                error = e;
            }
            done = true;
        };
        // QCoro tasks start running when called; the task is kept in waiting so that it lives
        // while the loop below drives it.
        auto waiting = wait();
        // The stop request reaches charon, which does not finish it until told.
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_charon->count("terminate") > terminatesBefore; }));
        EXPECT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnecting; }));
        // The result is ignored; this only pauses so that any late terminate is counted before the
        // baseline is taken.
        kxtest::spinUntil([] { return false; }, 100ms);
        // Baseline after the one stop: a terminate sent per check would raise the count above it.
        const int terminatesForTheStop = m_charon->count("terminate");
        for (int check = 1; check <= 5 && !done; ++check) {
            // Each check starts only once the wait is asleep on the virtual clock, so the
            // one-second advance wakes exactly that sleep.
            ASSERT_TRUE(kxtest::spinUntil([&] { return m_clock.sleepers() == 1; })) << "check " << check;
            if (check == c.downBeforeCheck) {
                // Released before the advance, so the check that wakes reads disconnected.
                m_charon->releaseTerminate();
                ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
            }
            m_clock.advance(1s);
            // After the tick, either the wait has ended or it is asleep for the next check. Both
            // are expected, so the result is ignored.
            kxtest::spinUntil([&] { return done || m_clock.sleepers() == 1; }, 2s);
        }
        ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
        // The clock moves only through the advances above, so the elapsed time is an exact number
        // of seconds.
        EXPECT_EQ(m_clock.now() - start, c.ends);
        EXPECT_EQ(error.has_value(), c.timesOut);
        if (error) {
            EXPECT_EQ(error->errorCase(), IKEv2Error::Case::timeout);
        }
        EXPECT_EQ(m_charon->count("terminate"), terminatesForTheStop) << "one stop request, not one per check";
        // The timeout case leaves the stop held, so it is finished here and the next case starts
        // from disconnected.
        m_charon->releaseTerminate();
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
    }
}

// With auto-connect on, load stores a profile holding an on-demand rule that connects on any
// interface, the IKEv2 settings from config(), the CA as PEM, and the password only as a keychain
// reference. A later save without auto-connect keeps on-demand, disableProfile clears it, and a
// manager that never loaded is refused a save.
TEST_F(IKEv2VPNServiceTest, LoadSavesTheProfileTheHostConnectsWith)
{
    IKEv2VPNService service(config(), true, false, m_manager.get(), m_keychain);
    m_clock.setAutoAdvance(true);
    const auto start = m_clock.now();
    kxtest::runTask(service.load(config()));
    // Measured on the virtual clock, which only auto-advance moves here.
    EXPECT_GE(m_clock.now() - start, Duration(1s)) << "load returns one second after the save";
    m_clock.setAutoAdvance(false);

    // A second manager over the same client reads what the host stored, independent of anything
    // cached in m_manager.
    PersonalVPNManager reader(*m_client, m_keychain);
    kxtest::runTask(reader.loadFromPreferences());
    const auto &profile = reader.profile();
    EXPECT_TRUE(profile.enabled);
    EXPECT_EQ(profile.localizedDescription, QString("S1"));
    EXPECT_TRUE(profile.onDemandEnabled);
    ASSERT_EQ(profile.onDemandRules.size(), 1);
    EXPECT_EQ(profile.onDemandRules[0].action, hostlink::OnDemandRule::Action::connect);
    EXPECT_EQ(profile.onDemandRules[0].interfaceTypeMatch, hostlink::OnDemandRule::any);
    ASSERT_TRUE(profile.protocolConfiguration.has_value());
    const auto &protocol = *profile.protocolConfiguration;
    EXPECT_EQ(protocol.serverAddress, QString("192.0.2.1"));
    EXPECT_EQ(protocol.remoteIdentifier, protocol.serverAddress);
    EXPECT_EQ(protocol.username, QString("alice"));
    EXPECT_TRUE(protocol.useExtendedAuthentication);
    EXPECT_EQ(protocol.authenticationMethod, personal::IKEv2ProtocolRecord::none);
    EXPECT_EQ(protocol.deadPeerDetectionRate, personal::IKEv2ProtocolRecord::dpdHigh);
    EXPECT_FALSE(protocol.disconnectOnSleep);
    // The stored CA is the certificate data from config(), read as DER and written back as PEM.
    EXPECT_EQ(protocol.certificateAuthority, keychain::X509Certificate::fromDER(*config().certificateData())->pem());
    keychain::KeychainItem password;
    // The profile holds only a reference; looking it up in the keychain must yield the original
    // "pw".
    ASSERT_EQ(m_keychain.findByReference(protocol.passwordReference, &password), keychain::KeychainStatus::Success);
    EXPECT_EQ(password.value, QByteArray("pw"));

    // Without auto-connect a new save keeps the on-demand settings it found.
    IKEv2VPNService manual(std::nullopt, false, false, m_manager.get(), m_keychain);
    m_clock.setAutoAdvance(true);
    kxtest::runTask(manual.load(config()));
    m_clock.setAutoAdvance(false);
    kxtest::runTask(reader.loadFromPreferences());
    EXPECT_TRUE(reader.profile().onDemandEnabled);
    // disableProfile turns it off.
    kxtest::runTask(manual.disableProfile(false));
    kxtest::runTask(reader.loadFromPreferences());
    EXPECT_FALSE(reader.profile().onDemandEnabled);

    // A manager that never loaded cannot overwrite the saved configuration with a blank one.
    PersonalVPNManager fresh(*m_client, m_keychain);
    IKEv2VPNService unloaded(std::nullopt, false, false, &fresh, m_keychain);
    try {
        kxtest::runTask(unloaded.disableProfile(false));
        ADD_FAILURE() << "saved without loading";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(VPNError::domain, VPNError::configurationStale)) << error.what();
    }
    // Reading again proves the refused save left the stored description and protocol settings in
    // place.
    kxtest::runTask(reader.loadFromPreferences());
    EXPECT_EQ(reader.profile().localizedDescription, QString("S1"));
    EXPECT_TRUE(reader.profile().protocolConfiguration.has_value());
}

// A load whose certificate cannot be read fails with keychainGetPassword when the service has
// loaded nothing before. After an earlier successful load it goes through without an error.
TEST_F(IKEv2VPNServiceTest, LoadWithAnUnreadableCertificateUsesOnlyAnEarlierPassword)
{
    struct Case {
        const char *name;
        bool earlierLoad;
        std::optional<IKEv2Error::Case> error;
    };
    const Case cases[] = {
        { "no earlier load", false, IKEv2Error::Case::keychainGetPassword },
        { "after an earlier load", true, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the item class is set. Removing once for generic passwords and once for
        // certificates keeps each case from finding an item left from before.
        keychain::KeychainAttributes any;
        for (auto cls : { keychain::KeychainItemClass::GenericPassword, keychain::KeychainItemClass::Certificate }) {
            any.itemClass = cls;
            m_keychain.remove(any);
        }
        m_clock.setAutoAdvance(true);
        IKEv2VPNService service(std::nullopt, false, false, m_manager.get(), m_keychain);
        if (c.earlierLoad)
            kxtest::runTask(service.load(config()));
        IKEv2Config broken = config();
        // Not valid base64, so the certificate cannot be read. The password also differs from the
        // one config() saved.
        broken.cert = QStringLiteral("not base64 at all!");
        broken.accessPW = QStringLiteral("new-pw");
        // Stays empty when load succeeds, so the comparison below also covers the case that
        // expects no error.
        std::optional<IKEv2Error::Case> raised;
        try {
            kxtest::runTask(service.load(broken));
        } catch (const IKEv2Error &error) {
            raised = error.errorCase();
        }
        // Switched off only after the catch, so load's waits pass whichever way it ends.
        m_clock.setAutoAdvance(false);
        EXPECT_EQ(raised, c.error);
    }
}

// When charon reports the IKE SA down, the manager shows disconnected with connectionLost. With
// auto-connect a single restart follows no sooner than five seconds later, keeping the shared
// secret loaded. Without it nothing restarts, and the tunnel is cleaned up, ending with
// unload-shared.
TEST_F(IKEv2VPNServiceTest, LostTunnelComesBackOnlyWithOnDemand)
{
    struct Case {
        const char *name;
        bool autoConnect;
    };
    for (const Case c : { Case { "on demand", true }, Case { "manual", false } }) {
        SCOPED_TRACE(c.name);
        IKEv2VPNService service(config(), c.autoConnect, false, m_manager.get(), m_keychain);
        connect(service);
        const int initiatesBefore = m_charon->count("initiate");
        const int terminatesBefore = m_charon->count("terminate");

        // The connection name is the prefix followed by the decimal uid; for uid 1000 it ends in
        // -1000.
        m_charon->pushIkeDown("keldrix-personal-" + QByteArray::number(uint(::getuid())));
        ASSERT_TRUE(kxtest::spinUntil([&] {
            return m_manager->status() == VPNStatus::disconnected && m_manager->lastDisconnectError().has_value();
        }));
        EXPECT_EQ(m_manager->lastDisconnectError()->code(), personal::PersonalVPNError::connectionLost);

        // The first restart comes after five seconds, not before.
        m_clock.advance(4900ms);
        kxtest::spinUntil([] { return false; }, 50ms);
        EXPECT_EQ(m_charon->count("initiate"), initiatesBefore);
        // Ten minutes is far past the five-second delay.
        m_clock.advance(10min);
        if (c.autoConnect) {
            ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::connected; }));
            EXPECT_EQ(m_charon->count("initiate"), initiatesBefore + 1);
            EXPECT_EQ(m_charon->count("terminate"), terminatesBefore) << "the secret must stay for the restart";
        } else {
            kxtest::spinUntil([] { return false; }, 100ms);
            EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
            EXPECT_EQ(m_charon->count("initiate"), initiatesBefore);
            EXPECT_GT(m_charon->count("terminate"), terminatesBefore) << "a lost manual tunnel is cleaned up";
            EXPECT_EQ(m_charon->sequence().last(), QByteArray("unload-shared"));
        }
        // Stopping and then disabling the profile lets the next case start with no tunnel and no
        // on-demand setting.
        kxtest::runTask(service.stop());
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
        m_clock.setAutoAdvance(true);
        kxtest::runTask(service.disableProfile(false));
        m_clock.setAutoAdvance(false);
    }
}

// For a tunnel that carries all IPv4, the host blocks IPv6 and writes charon's DNS servers into
// resolv.conf. It records each change, and undoes all of them whether the tunnel is stopped or
// lost. A DNS file that group or others can write is refused, and the start fails with nothing
// changed.
TEST_F(IKEv2VPNServiceTest, TheServersDNSAndTheIPv6BlockLastAsLongAsTheTunnel)
{
    const QByteArray ours = "keldrix-personal-" + QByteArray::number(uint(::getuid()));
    const QString holder = QStringLiteral("personal/%1").arg(::getuid());
    const QString resolvConf = m_dir.filePath("resolv.conf");
    const QString dnsFile = m_dir.filePath("charon-dns.conf");
    const QByteArray before = "nameserver 192.0.2.53\n";
    const auto write = [](const QString &path, const QByteArray &text, QFile::Permissions permissions) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.setPermissions(permissions);
    };
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The host's start has taken stock of charon; from now on charon lists the user's tunnel on lo.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_charon->count("list-sas") >= 1; }));
    kxtest::spinUntil([] { return false; }, 100ms);
    ViciMessage sa;
    auto &ike = sa.addSection(ours);
    ike.set("state", "ESTABLISHED").set("remote-host", "192.0.2.1").setList("local-vips", { "127.0.0.1" });
    ike.addSection("child-sas").addSection(ours + "-1").setList("remote-ts", { "0.0.0.0/0" });
    m_charon->streams["list-sas"] = { { "list-sa", sa } };
    // Owner-only read and write. The last part of the test adds group and other write to show the
    // difference.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;

    struct Case {
        const char *name;
        std::function<void(IKEv2VPNService &)> end;
    };
    const Case cases[] = {
        { "stopped", [](IKEv2VPNService &service) { kxtest::runTask(service.stop()); } },
        { "lost", [&](IKEv2VPNService &) { m_charon->pushIkeDown(ours); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // resolv.conf is reset to the same text before each case, so its restoration can be
        // compared byte for byte.
        write(resolvConf, before, owner | QFile::ReadOther);
        // As charon's resolve plugin writes it.
        write(dnsFile, "nameserver 10.9.0.53   # by strongSwan\nnameserver 10.9.0.54   # by strongSwan\n", owner);
        IKEv2VPNService service(config(), false, false, m_manager.get(), m_keychain);
        connect(service);
        EXPECT_TRUE(read(resolvConf).contains("nameserver 10.9.0.53\nnameserver 10.9.0.54\n"))
            << read(resolvConf).toStdString();
        // Each change is in the record, so that the next start of a crashed host undoes it.
        const auto changes = m_record->changesOf(holder);
        // Exactly three changes, in order: the two IPv6 halves, then resolv.conf with its text
        // from before.
        ASSERT_EQ(changes.size(), 3);
        // ::/1 and 8000::/1 split the IPv6 space into halves, so together they cover every
        // address.
        EXPECT_EQ(changes[0], hostlink::NetworkChange::unreachableRoute("::/1", 75));
        EXPECT_EQ(changes[1], hostlink::NetworkChange::unreachableRoute("8000::/1", 75));
        EXPECT_EQ(changes[2].kind, hostlink::NetworkChange::Kind::resolvConf);
        EXPECT_EQ(changes[2].original, before);

        // Either stops the service or reports the IKE SA down. Both paths must give back
        // resolv.conf exactly as it was.
        c.end(service);
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
        EXPECT_EQ(read(resolvConf), before);
        // The record undoes the block in its turn.
        EXPECT_TRUE(kxtest::spinUntil([&] { return m_record->changesOf(holder).isEmpty(); }));
        m_clock.setAutoAdvance(true);
        // Removing the profile between cases makes the next case save afresh.
        kxtest::runTask(service.remove());
        m_clock.setAutoAdvance(false);
    }

    // A list of servers someone else could have written is not taken: the tunnel does not stay up.
    write(dnsFile, "nameserver 203.0.113.66\n", owner | QFile::WriteGroup | QFile::WriteOther);
    IKEv2VPNService service(config(), false, false, m_manager.get(), m_keychain);
    m_clock.setAutoAdvance(true);
    kxtest::runTask(service.load(config()));
    const int terminatesBefore = m_charon->count("terminate");
    kxtest::runTask(service.start());
    ASSERT_TRUE(kxtest::spinUntil([&] {
        const auto error = m_manager->lastDisconnectError();
        return error && error->code() == personal::PersonalVPNError::connectionFailed;
    })) << (m_manager->lastDisconnectError() ? m_manager->lastDisconnectError()->message().toStdString() : "");
    EXPECT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
    // The refused start still sent a terminate, and it left neither resolv.conf nor the record
    // changed.
    EXPECT_GT(m_charon->count("terminate"), terminatesBefore);
    EXPECT_EQ(read(resolvConf), before);
    EXPECT_TRUE(m_record->changesOf(holder).isEmpty());
}

// start returns while charon is still holding load-shared, and a stop arrives in that gap. Once
// charon answers, everything loaded must be unloaded afterwards and initiate must never be sent.
TEST_F(IKEv2VPNServiceTest, StopDuringTheLoadLeavesNothingLoaded)
{
    IKEv2VPNService service(config(), false, false, m_manager.get(), m_keychain);
    m_clock.setAutoAdvance(true);
    kxtest::runTask(service.load(config()));
    m_clock.setAutoAdvance(false);

    // charon is slow to take the secret; the user stops meanwhile.
    m_charon->hold("load-shared");
    kxtest::runTask(service.start());
    // A count of exactly 1 confirms that the held request arrived, and arrived only once.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_charon->count("load-shared") == 1; }));
    kxtest::runTask(service.stop());
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnecting; }));
    m_charon->release("load-shared");
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
    kxtest::spinUntil([] { return false; }, 100ms);

    const auto &sequence = m_charon->sequence();
    // If unload-shared never came, its lastIndexOf is -1 and falls below load-shared's index, so
    // the check fails.
    EXPECT_LT(sequence.lastIndexOf("load-shared"), sequence.lastIndexOf("unload-shared"));
    EXPECT_LT(sequence.lastIndexOf("load-conn"), sequence.lastIndexOf("unload-conn"));
    EXPECT_EQ(m_charon->count("initiate"), 0) << "a stopped attempt went on";
    EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
}

// A profile file that is not JSON must not block removal: stopAndRemove deletes it. Once reported
// as damage, it can be replaced by the next load, which writes a sound profile that a fresh reader
// accepts.
TEST_F(IKEv2VPNServiceTest, ADamagedConfigurationIsReportedAndItsOwnerCanRemoveOrReplaceIt)
{
    m_clock.setAutoAdvance(true);
    // The same profileDirectory that moduleSettings gives the module, with the file named after
    // the uid.
    const QString file = m_dir.filePath(QStringLiteral("personal/%1.json").arg(::getuid()));
    const auto damage = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // JSON cut off after its opening brace.
        f.write("{not json");
    };

    // Removed: the reset of the VPN goes through and the file is gone.
    damage();
    IKEv2VPNService service(std::nullopt, false, false, m_manager.get(), m_keychain);
    kxtest::runTask(service.stopAndRemove());
    EXPECT_TRUE(kxtest::spinUntil([&] { return !QFile::exists(file); })); // the removal is not awaited
    kxtest::runTask(m_manager->loadFromPreferences());
    EXPECT_FALSE(m_manager->profileDamage());

    // Reported, then replaced: the next connect's load saves a sound configuration over it.
    damage();
    kxtest::runTask(m_manager->loadFromPreferences());
    ASSERT_TRUE(m_manager->profileDamage());
    EXPECT_TRUE(m_manager->profileDamage()->is(VPNError::domain, VPNError::configurationReadWriteFailed));
    EXPECT_FALSE(m_manager->profile().protocolConfiguration);
    kxtest::runTask(service.load(config()));
    PersonalVPNManager reader(*m_client, m_keychain);
    kxtest::runTask(reader.loadFromPreferences());
    EXPECT_FALSE(reader.profileDamage());
    ASSERT_TRUE(reader.profile().protocolConfiguration);
    EXPECT_EQ(reader.profile().localizedDescription, QStringLiteral("S1"));
}

// A second host and module, started on the same charon, take stock of what is already there. It
// terminates and unloads only the connection with our prefix that has no saved profile. It leaves
// alone anything without the prefix, and adopts our own established connection as connected.
TEST_F(IKEv2VPNServiceTest, HostStartTakesStockOfWhatAnEarlierRunLeftInCharon)
{
    // Left in charon: a connection of a user whose configuration is gone, one of ours (configuration saved)
    // with its SA up, and one an administrator loaded by hand.
    m_clock.setAutoAdvance(true);
    IKEv2VPNService service(std::nullopt, false, false, m_manager.get(), m_keychain);
    kxtest::runTask(service.load(config()));
    const QByteArray ours = "keldrix-personal-" + QByteArray::number(uint(::getuid()));
    // Only the current uid's profile was saved above, so this connection has none.
    const QByteArray stale = "keldrix-personal-4242";
    ViciMessage conns;
    conns.addSection(ours);
    conns.addSection(stale);
    conns.addSection("admin-site");
    ViciMessage sas;
    sas.addSection(ours).set("state", "ESTABLISHED");
    sas.addSection("admin-site").set("state", "ESTABLISHED");
    m_charon->streams["list-conns"] = { { "list-conn", conns } };
    m_charon->streams["list-sas"] = { { "list-sa", sas } };
    // Clearing the request log means everything counted below was sent by the second module.
    m_charon->requests.clear();

    tunneld::TunnelHost host;
    // moduleSettings() returns the fixture's record and slot, so the second module shares them
    // with the first.
    auto restarted = std::make_shared<tunneld::PersonalVPNModule>(moduleSettings(), host);
    restarted->open();
    host.addModule(restarted);
    host.listen(m_dir.filePath("restarted.sock"));
    // unload-shared shows the stock-taking has acted before the log is read.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_charon->count("unload-shared") >= 1; }));

    // Only the stale connection went; nothing without our prefix was touched.
    std::vector<QByteArray> touched;
    for (const auto &packet : m_charon->requests) {
        if (packet.name == "terminate")
            touched.push_back("terminate:" + packet.message.value("ike").value_or(""));
        if (packet.name == "unload-conn")
            touched.push_back("unload-conn:" + packet.message.value("name").value_or(""));
    }
    // Exactly two requests, terminate then unload-conn, both for the stale connection. Nothing was
    // sent for ours or for admin-site.
    EXPECT_EQ(touched, (std::vector<QByteArray> { "terminate:" + stale, "unload-conn:" + stale }));

    // Ours is adopted: the application sees it up, and a stop takes it down.
    hostlink::HostClient client(m_dir.filePath("restarted.sock"));
    PersonalVPNManager manager(client, m_keychain);
    kxtest::runTask(manager.loadFromPreferences());
    EXPECT_EQ(manager.status(), VPNStatus::connected);
    kxtest::runTask(manager.stopVPNTunnel());
    ASSERT_TRUE(kxtest::spinUntil([&] {
        return std::any_of(m_charon->requests.begin(), m_charon->requests.end(), [&](const ViciPacket &p) {
            return p.name == "terminate" && p.message.value("ike") == std::optional<QByteArray>(ours);
        });
    }));
}

TEST_F(IKEv2VPNServiceTest, AStartTheHostCannotServeSaysWhyInTheHostsWords)
{
    IKEv2VPNService service(config(), false, false, m_manager.get(), m_keychain);
    m_clock.setAutoAdvance(true);
    kxtest::runTask(service.load(config()));

    // Another user's tunnel holds the machine: the host's own refusal reaches the application unchanged.
    m_slot->claim(QStringLiteral("tunnel/of-another-user"), ::getuid() + 1);
    try {
        kxtest::runTask(service.start());
        ADD_FAILURE() << "started beside another user's tunnel";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(HostError::domain, HostError::tunnelBusy)) << error.what();
        EXPECT_EQ(error.message(), QStringLiteral("another user's VPN is connected"));
    }
    // The refusal came before anything reached charon.
    EXPECT_EQ(m_charon->count("load-shared"), 0);
    m_slot->release(QStringLiteral("tunnel/of-another-user"));

    // No charon: the attempt ends saying so, not with the socket's own error.
    m_charon.reset();
    // start itself returns normally; the failure shows up afterwards as the manager's last
    // disconnect error.
    kxtest::runTask(service.start());
    ASSERT_TRUE(kxtest::spinUntil([&] {
        return m_manager->status() == VPNStatus::disconnected && m_manager->lastDisconnectError().has_value();
    }));
    EXPECT_EQ(m_manager->lastDisconnectError()->code(), personal::PersonalVPNError::daemonUnavailable);
    EXPECT_TRUE(m_manager->lastDisconnectError()->message().startsWith(
        QStringLiteral("IKEv2 is unavailable until charon runs")))
        << m_manager->lastDisconnectError()->message().toStdString();
    m_clock.setAutoAdvance(false);
}

// After a lost auto-connect tunnel frees the slot, another user's tunnel claims it. Every restart
// that falls due then passes without initiating or taking the slot, and keeps waiting. Once the
// slot is released, the next due restart connects.
TEST_F(IKEv2VPNServiceTest, ALostTunnelsRestartWaitsWhileAnotherUsersTunnelHoldsTheMachine)
{
    IKEv2VPNService service(config(), true, false, m_manager.get(), m_keychain);
    connect(service);
    const int initiatesBefore = m_charon->count("initiate");
    m_charon->pushIkeDown("keldrix-personal-" + QByteArray::number(uint(::getuid())));
    ASSERT_TRUE(kxtest::spinUntil([&] {
        return m_manager->status() == VPNStatus::disconnected && m_manager->lastDisconnectError().has_value();
    }));
    EXPECT_TRUE(m_slot->holders().isEmpty()) << "a lost tunnel keeps the machine until its restart";

    // Another user's tunnel starts meanwhile: every restart that comes due steps aside.
    const QString other = QStringLiteral("tunnel/of-another-user");
    m_slot->claim(other, ::getuid() + 1);
    for (int due = 0; due < 4; ++due) {
        // Each round waits until the restart is asleep and then jumps ten minutes to make it due.
        // A sleeper present at the start of the next round shows it rescheduled instead of giving
        // up.
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_clock.sleepers() == 1; })) << "the restart gave up";
        m_clock.advance(10min);
        kxtest::spinUntil([] { return false; }, 50ms);
    }
    EXPECT_EQ(m_charon->count("initiate"), initiatesBefore) << "a restart pushed in beside another user's tunnel";
    // The only holder is the other user, so the skipped restarts claimed nothing.
    EXPECT_EQ(m_slot->holders(), QStringList { other });

    // Once the machine is free, the next one comes back.
    m_slot->release(other);
    // The restart that sees the slot free is still the sleeping one, so a single advance brings
    // the tunnel back.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_clock.sleepers() == 1; }));
    m_clock.advance(10min);
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::connected; }));
    EXPECT_EQ(m_charon->count("initiate"), initiatesBefore + 1);
    kxtest::runTask(service.stop());
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->status() == VPNStatus::disconnected; }));
    m_clock.setAutoAdvance(true);
    kxtest::runTask(service.disableProfile(false));
    m_clock.setAutoAdvance(false);
}
