#pragma once

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/TunnelProviderManager.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kxtest {

/// Runs the real keldrix-tunneld on a temporary socket, profile directories and
/// provider registry, with a short on-demand back-off, and registers scripted
/// providers under bundle identifiers of the test's choosing.
class HostFixture {
public:
    HostFixture();
    ~HostFixture();

    /// Registers the scripted provider with `arguments` under `bundleIdentifier`.
    void addProvider(const QString &bundleIdentifier, const QStringList &arguments = {});
    /// Every call the providers of `bundleIdentifier` logged, in order.
    QList<QJsonObject> calls(const QString &bundleIdentifier) const;
    QList<QJsonObject> calls(const QString &bundleIdentifier, const QString &call) const;

    /// Starts the host; false when it did not come up. `wrapper` runs it (for
    /// example under prlimit), the host's arguments following its own.
    bool start(const QStringList &extraArguments = {}, const QStringList &wrapper = {});
    void stop();
    /// Waits for the host to end after a signal the test sent it; false when it did not.
    bool waitForExit() { return m_host.state() == QProcess::NotRunning || m_host.waitForFinished(5000); }
    /// True while the host process runs; a crash shows as false.
    bool running() const { return m_host.state() == QProcess::Running; }

    QString root() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.path() + QStringLiteral("/run/tunneld.sock"); }
    QString profileDirectory() const { return m_dir.path() + QStringLiteral("/profiles"); }
    QString providerDirectory() const { return m_dir.path() + QStringLiteral("/providers"); }
    QString networkRecordPath() const { return m_dir.path() + QStringLiteral("/state/network-changes.json"); }
    /// The host's web-API configuration: https://adm.kx.test unless a test writes another.
    QString webAPIConfig() const { return m_dir.path() + QStringLiteral("/web-api.json"); }
    /// Where the host makes the applications' shared folders.
    QString sharedBase() const { return m_dir.path() + QStringLiteral("/shared"); }
    /// The group whose members may use the host here. Run as root, the host
    /// sees a user database of its own (the system's with the test's users
    /// added, bound over /etc/passwd and /etc/group in a mount namespace of
    /// its own): memberCount users with the group as their primary group, one
    /// listed among the group's members, and one outsider. Otherwise the group
    /// does not exist and only the test's own user may use the host.
    static QString group() { return QStringLiteral("kxtest-members"); }
    static constexpr int memberCount = 48;
    /// The i-th member by its primary group.
    static uid_t member(int i) { return 424201 + uid_t(i); }
    /// A member listed in the group, with a primary group of its own.
    static uid_t listedMember() { return 424300; }
    static gid_t listedMemberGroup() { return 424300; }
    /// A user the database knows, in no group of the host's.
    static uid_t outsider() { return 424400; }
    static gid_t outsiderGroup() { return 424400; }
    /// Whether the host runs with the test's user database (root, where mount namespaces may be made).
    static bool hasTestUsers();
    qint64 hostPid() const { return m_host.processId(); }
    kx::hostlink::HostClient &client() { return *m_client; }

    /// A saved profile of the scripted provider `bundleIdentifier`.
    std::shared_ptr<kx::hostlink::TunnelProviderManager> saveProfile(
        const QString &bundleIdentifier, bool onDemand = false);

    /// Sends `requests` (each {"request", "body"}) on one connection from a
    /// process running as `uid` with group `gid` and the supplementary
    /// `groups`; one reply per line, {"closed": true} when the host hung up,
    /// nothing when it could not connect.
    QList<QJsonObject> probe(
        const QList<QJsonObject> &requests, uid_t uid, gid_t gid, const QList<gid_t> &groups = {}) const;
    /// A connection to the host made by a process running as `uid` with group
    /// `gid` and the supplementary `groups` and handed to this one: the host
    /// knows it as that user's. -1 when it could not connect.
    int connectAs(uid_t uid, gid_t gid, const QList<gid_t> &groups = {}) const;
    /// What the application's HostClient, running as `uid` with group `gid`
    /// and the supplementary `groups`, gets for a request: {"result"} or {"error"}.
    QJsonObject probeClient(uid_t uid, gid_t gid, const QList<gid_t> &groups = {}) const;
    /// Connects `rounds` times, one after the other, as `uid`, each time
    /// sending a request at once and reading until the link ends, given up at
    /// the first error the socket reports; one {"refused": bool} per round,
    /// whether it read the refusal.
    QList<QJsonObject> probeRefusedRounds(int rounds, uid_t uid, gid_t gid, const QList<gid_t> &groups = {}) const;
    /// The id of group().
    static gid_t groupId() { return 424200; }
    /// The host's exit status once it ended.
    int exitCode() const { return m_host.exitCode(); }

    static QString hostExecutable();
    static QString providerExecutable();
    static QString probeExecutable();

private:
    /// The probe's output lines, run with `arguments` as `uid`.
    /// Writes the test's user database beside the system's.
    void writeUserDatabase() const;
    QList<QJsonObject> runProbe(const QStringList &arguments, uid_t uid, gid_t gid, const QList<gid_t> &groups) const;

    QTemporaryDir m_dir;
    QProcess m_host;
    std::unique_ptr<kx::hostlink::HostClient> m_client;
};

} // namespace kxtest
