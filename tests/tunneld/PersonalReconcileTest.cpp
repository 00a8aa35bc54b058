// The personal VPN's look at charon when the host starts: until it has decided
// whether a tunnel of an earlier run still runs, no tunnel of either kind starts
// and that run's IPv6 block and DNS stay; a charon that fails is asked again,
// and one that does not answer holds back only the personal VPN.

#include "platform/async/Clock.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/VPNStatus.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/TunnelSlot.h"
#include "platform/tunneld/personal/PersonalNetwork.h"
#include "platform/tunneld/personal/PersonalProfileStore.h"
#include "platform/tunneld/personal/PersonalVPNModule.h"
#include "tests/support/RunTask.h"
#include "tests/support/ViciStandIn.h"
#include "tests/tunneld/PersonalProfiles.h"
#include "tests/vpn/ikev2/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using namespace kx::tunneld;
using namespace std::chrono_literals;
using kxtest::spinUntil;

namespace {

const QByteArray kOriginal = "nameserver 192.0.2.53\n";
const QByteArray kWritten = "nameserver 10.9.0.53\n";

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class PersonalReconcileTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    /// What a crashed run left: resolv.conf files rewritten by a personal tunnel and by a packet tunnel.
    void leaveEarlierRun()
    {
        NetworkChangeRecord crashed({ path("state/network-changes.json"), "true", "true" });
        crashed.open();
        for (const auto &[holder, file] : { std::pair { "personal/4242", "personal-resolv.conf" },
                 std::pair { "tunnel/of-an-earlier-run", "tunnel-resolv.conf" } }) {
            write(path(file), kOriginal);
            crashed.add(holder, hostlink::NetworkChange::resolvConfRewrite(path(file), kOriginal, kWritten));
            write(path(file), kWritten);
        }
    }

    PersonalVPNModule::Settings settings()
    {
        PersonalVPNModule::Settings settings;
        settings.viciSocket = path("charon.vici");
        settings.profileDirectory = path("personal");
        settings.dnsFile = path("charon-dns.conf");
        settings.network.ipProgram = "true";
        settings.network.dns.resolvConfPath = path("resolv.conf");
        settings.network.dns.resolvedSocketPath = path("no-resolved");
        settings.networkRecord = m_record;
        settings.slot = m_slot;
        return settings;
    }

    QJsonObject call(const QString &name, const QJsonObject &body)
    {
        return kxtest::runTask(m_module->handle(name, body, Caller { ::getuid(), ::getgid() }));
    }

    static personal::PersonalProfile profile()
    {
        return kxtest::startablePersonalProfile(kxtest::makeCertificatePEM(QStringLiteral("Service CA")), "192.0.2.1");
    }

    void saveProfile() { call(personal::request::save, { { personal::key::profile, profile().toJson() } }); }

    /// Starts of either kind: a packet tunnel's claim of the slot (given back at once), then a personal start
    /// through the module. Their refusals.
    std::pair<std::optional<PlatformError>, std::optional<PlatformError>> refusalsOfStarts()
    {
        std::pair<std::optional<PlatformError>, std::optional<PlatformError>> refusals;
        try {
            m_slot->claim(QStringLiteral("tunnel/of-another-user"), ::getuid() + 1);
            m_slot->release(QStringLiteral("tunnel/of-another-user"));
        } catch (const PlatformError &error) {
            refusals.first = error;
        }
        try {
            call(personal::request::start, { { personal::key::password, QStringLiteral("pw") } });
        } catch (const PlatformError &error) {
            refusals.second = error;
        }
        return refusals;
    }

    int status() { return call(personal::request::status, {}).value(QStringLiteral("status")).toInt(); }

    QTemporaryDir m_dir;
    VirtualClock m_clock;
    ScopedClock m_scoped { m_clock };
    std::shared_ptr<NetworkChangeRecord> m_record;
    std::shared_ptr<TunnelSlot> m_slot = std::make_shared<TunnelSlot>();
    std::unique_ptr<kxtest::ViciStandIn> m_charon;
    TunnelHost m_host;
    std::shared_ptr<PersonalVPNModule> m_module;
};

TEST_F(PersonalReconcileTest, AFailingCharonIsAskedAgainWhileStartsAreRefusedAndTheEarlierRunsChangesStay)
{
    leaveEarlierRun();
    m_record = std::make_shared<NetworkChangeRecord>(
        NetworkChangeRecord::Options { path("state/network-changes.json"), "true", "true" });
    m_record->open(PersonalVPNModule::isOwnHolder);
    // The packet tunnel's leftovers go at once; the personal tunnel's wait for the look at charon.
    EXPECT_EQ(read(path("tunnel-resolv.conf")), kOriginal);
    EXPECT_EQ(read(path("personal-resolv.conf")), kWritten);

    m_charon = std::make_unique<kxtest::ViciStandIn>(path("charon.vici"));
    m_charon->failNext("list-sas", 2, "busy");
    m_module = std::make_shared<PersonalVPNModule>(settings(), m_host);
    m_module->open();
    saveProfile();

    // Asked again after 1 s, then after 2 s more; starts are refused until it answers.
    struct Step {
        Duration advance;
        int listSAs;
        bool decided;
    };
    const Step steps[]
        = { { 0s, 1, false }, { 999ms, 1, false }, { 1ms, 2, false }, { 1999ms, 2, false }, { 1ms, 3, true } };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.listSAs);
        m_clock.advance(step.advance);
        ASSERT_TRUE(spinUntil([&] { return m_charon->count("list-sas") == step.listSAs; }));
        if (step.decided)
            ASSERT_TRUE(spinUntil([&] { return !m_slot->isHeldBack(); }));
        else
            ASSERT_TRUE(spinUntil([&] { return m_clock.sleepers() == 1; }));
        const auto [packet, personal] = refusalsOfStarts();
        for (const auto &refusal : { packet, personal }) {
            EXPECT_EQ(refusal.has_value(), !step.decided);
            if (refusal) {
                EXPECT_TRUE(refusal->is(HostError::domain, HostError::tunnelBusy)) << refusal->what();
            }
        }
        if (!step.decided) {
            EXPECT_EQ(read(path("personal-resolv.conf")), kWritten) << "undone before charon was asked";
        }
    }
    // No tunnel of the earlier run was found: its changes are undone.
    EXPECT_EQ(read(path("personal-resolv.conf")), kOriginal);
    EXPECT_TRUE(m_record->holders().isEmpty() || !m_record->holders().contains(QStringLiteral("personal/4242")));
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    call(personal::request::stop, {});
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::disconnected); }));
}

TEST_F(PersonalReconcileTest, AnAdoptedTunnelKeepsTheIPv6BlockAndDNSAnEarlierRunLeft)
{
    // `ip` logs what it is asked to do.
    const QString ip = path("ip");
    write(ip, "#!/bin/sh\necho \"$*\" >> '" + path("ip.log").toUtf8() + "'\n");
    QFile::setPermissions(ip, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString recordPath = path("state/network-changes.json");
    const QString holder = QStringLiteral("personal/%1").arg(::getuid());
    write(path("resolv.conf"), kOriginal);
    write(path("charon-dns.conf"), "nameserver 10.9.0.53\n");
    QFile::setPermissions(path("charon-dns.conf"), QFile::ReadOwner | QFile::WriteOwner);
    auto options = settings().network;
    options.ipProgram = ip;

    // The earlier run's tunnel: its IPv6 block and DNS made and recorded when the host went down.
    QByteArray leftRecord;
    QByteArray leftResolvConf;
    {
        auto crashed = std::make_shared<NetworkChangeRecord>(NetworkChangeRecord::Options { recordPath, ip, "true" });
        crashed->open();
        PersonalNetwork network(options, crashed, holder);
        kxtest::runTask(
            network.apply(PersonalTunnel { { QStringLiteral("127.0.0.1") }, QStringLiteral("192.0.2.1"), false },
                { QStringLiteral("10.9.0.53") }));
        leftRecord = read(recordPath);
        leftResolvConf = read(path("resolv.conf"));
    } // undone here: the crash is the two files as they were
    write(recordPath, leftRecord);
    QFile::setPermissions(recordPath, QFile::ReadOwner | QFile::WriteOwner);
    write(path("resolv.conf"), leftResolvConf);
    ASSERT_NE(leftResolvConf, kOriginal);
    QFile::remove(path("ip.log"));

    // The host starts again; charon still has the tunnel up.
    const QByteArray ours = "keldrix-personal-" + QByteArray::number(uint(::getuid()));
    m_charon = std::make_unique<kxtest::ViciStandIn>(path("charon.vici"));
    vici::ViciMessage conns;
    conns.addSection(ours);
    vici::ViciMessage sas;
    auto &ike = sas.addSection(ours);
    ike.set("state", "ESTABLISHED").set("remote-host", "192.0.2.1").setList("local-vips", { "127.0.0.1" });
    ike.addSection("child-sas").addSection(ours + "-1").setList("remote-ts", { "0.0.0.0/0" });
    m_charon->streams["list-conns"] = { { "list-conn", conns } };
    m_charon->streams["list-sas"] = { { "list-sa", sas } };
    PersonalProfileStore store(path("personal"));
    store.open();
    store.save(::getuid(), profile());
    m_record = std::make_shared<NetworkChangeRecord>(NetworkChangeRecord::Options { recordPath, ip, "true" });
    m_record->open(PersonalVPNModule::isOwnHolder);
    auto adopting = settings();
    adopting.network.ipProgram = ip;
    m_module = std::make_shared<PersonalVPNModule>(adopting, m_host);
    m_module->open();
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    ASSERT_TRUE(spinUntil([&] { return !m_slot->isHeldBack(); }));

    // Kept as they were, not undone and made again.
    EXPECT_FALSE(read(path("ip.log")).contains(" del ")) << read(path("ip.log")).toStdString();
    EXPECT_EQ(read(path("resolv.conf")), leftResolvConf);
    // Still the tunnel's to undo: a stop does.
    call(personal::request::stop, {});
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::disconnected); }));
    // The undo takes its turn in the record's queue after the status has gone out.
    ASSERT_TRUE(spinUntil([&] { return m_record->changesOf(holder).isEmpty(); }));
    EXPECT_EQ(read(path("resolv.conf")), kOriginal);
    EXPECT_TRUE(read(path("ip.log")).contains("route del unreachable ::/1")) << read(path("ip.log")).toStdString();
}

TEST_F(PersonalReconcileTest, ACharonThatTakesConnectionsAndNeverAnswersHoldsBackOnlyPersonalStarts)
{
    leaveEarlierRun();
    m_record = std::make_shared<NetworkChangeRecord>(
        NetworkChangeRecord::Options { path("state/network-changes.json"), "true", "true" });
    m_record->open(PersonalVPNModule::isOwnHolder);
    ASSERT_EQ(read(path("personal-resolv.conf")), kWritten);
    m_charon = std::make_unique<kxtest::ViciStandIn>(path("charon.vici"));
    m_charon->setMuted(true);
    auto silent = settings();
    // Real time: a wait for each answer that a busy machine still meets once charon answers.
    silent.reconcileReplyTimeout = 2s;
    m_module = std::make_shared<PersonalVPNModule>(silent, m_host);
    m_module->open();
    saveProfile();

    // Its first answer overdue: packet tunnels start, the earlier run's changes go, personal starts are refused
    // with the reason, and charon is asked again later.
    ASSERT_TRUE(spinUntil([&] { return !m_slot->isHeldBack(TunnelSlot::Kind::packetTunnel); }));
    ASSERT_TRUE(spinUntil([&] { return m_clock.sleepers() == 1; }));
    const auto [packet, personal] = refusalsOfStarts();
    EXPECT_FALSE(packet.has_value()) << packet->what();
    ASSERT_TRUE(personal.has_value());
    EXPECT_TRUE(personal->is(personal::PersonalVPNError::domain, personal::PersonalVPNError::daemonUnavailable))
        << personal->what();
    EXPECT_TRUE(personal->message().contains(QStringLiteral("charon does not answer"))) << personal->what();
    ASSERT_TRUE(spinUntil([&] { return read(path("personal-resolv.conf")) == kOriginal; }));
    EXPECT_FALSE(m_record->holders().contains(QStringLiteral("personal/4242")));

    // charon answers again and still runs the user's tunnel of the earlier run, whose network is undone: it
    // goes, and personal starts are taken again.
    const QByteArray ours = "keldrix-personal-" + QByteArray::number(uint(::getuid()));
    vici::ViciMessage conns;
    conns.addSection(ours);
    vici::ViciMessage sas;
    auto &ike = sas.addSection(ours);
    ike.set("state", "ESTABLISHED").set("remote-host", "192.0.2.1").setList("local-vips", { "127.0.0.1" });
    m_charon->streams["list-conns"] = { { "list-conn", conns } };
    m_charon->streams["list-sas"] = { { "list-sa", sas } };
    m_charon->setMuted(false);
    m_clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return !m_slot->isHeldBack(); }));
    EXPECT_EQ(m_charon->countFor("terminate", ours), 1);
    EXPECT_EQ(m_charon->countFor("unload-conn", ours), 1);
    EXPECT_EQ(m_charon->countFor("unload-shared", ours), 1);
    EXPECT_EQ(status(), int(VPNStatus::disconnected));
    EXPECT_TRUE(m_slot->holders().isEmpty());
    const auto [packetAfter, personalAfter] = refusalsOfStarts();
    EXPECT_FALSE(packetAfter.has_value()) << packetAfter->what();
    EXPECT_FALSE(personalAfter.has_value()) << personalAfter->what();
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    call(personal::request::stop, {});
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::disconnected); }));
}

TEST_F(PersonalReconcileTest, NoCharonDecidesAtOnce)
{
    m_record = std::make_shared<NetworkChangeRecord>(
        NetworkChangeRecord::Options { path("state/network-changes.json"), "true", "true" });
    m_record->open(PersonalVPNModule::isOwnHolder);
    m_module = std::make_shared<PersonalVPNModule>(settings(), m_host);
    m_module->open();
    ASSERT_TRUE(spinUntil([&] { return !m_slot->isHeldBack(); }));
    EXPECT_EQ(m_clock.sleepers(), 0);
}

} // namespace
