/*
 * Runs the tunnel daemon under test inside a private temporary directory, with scripted providers
 * and helper processes that reach its socket as other users. The constructor lays out the
 * directory and a default web-API config and builds the client; start assembles the host's command
 * line, wrapping it in a mount namespace with a private user database when running as root, then
 * polls the socket until it accepts. stop sends SIGTERM and falls back to a kill. Probes run a
 * separate executable under a chosen uid and gid and parse one JSON object per output line, while
 * connectAs hands back a descriptor connected by a forked child. Provider calls are read back from
 * per-bundle log files that the scripted provider writes.
 */
#include "tests/tunneld/HostFixture.h"

#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kxtest {

using namespace kx::hostlink;

HostFixture::HostFixture()
{
    // Other users (the second-user probe) must reach the socket directory.
    QFile::setPermissions(m_dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Must exist before addProvider writes scripts into it; "shared" backs sharedBase().
    QDir(m_dir.path()).mkpath(QStringLiteral("providers"));
    QDir(m_dir.path()).mkpath(QStringLiteral("shared"));
    // The tests' web API; a test may write its own list.
    QFile config(webAPIConfig());
    // If the file cannot be opened, no config is written and nothing reports it.
    if (config.open(QIODevice::WriteOnly))
        config.write(R"({"webAPIs": [{"baseURL": "https://adm.kx.test"}]})");
    // Built before the host starts, so client() is valid for the fixture's whole life.
    m_client = std::make_unique<HostClient>(socketPath());
}

HostFixture::~HostFixture()
{
    // The client goes first, so its link closes before the host is signalled.
    m_client.reset();
    stop();
}

QString HostFixture::hostExecutable()
{
    // A path fixed at build time by the macro; the same holds for the two executables below.
    return QStringLiteral(KX_TUNNELD_EXECUTABLE);
}

QString HostFixture::providerExecutable()
{
    return QStringLiteral(KX_SCRIPTED_PROVIDER);
}

QString HostFixture::probeExecutable()
{
    return QStringLiteral(KX_HOST_PROBE);
}

QList<QJsonObject> HostFixture::probe(
    const QList<QJsonObject> &requests, uid_t uid, gid_t gid, const QList<gid_t> &groups) const
{
    QStringList arguments { socketPath() };
    for (const auto &request : requests)
        arguments << QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    return runProbe(arguments, uid, gid, groups);
}

QJsonObject HostFixture::probeClient(uid_t uid, gid_t gid, const QList<gid_t> &groups) const
{
    const auto lines = runProbe({ socketPath(), QStringLiteral("--client") }, uid, gid, groups);
    // An empty object when the probe printed nothing, for example when it exited 99 after failing
    // to switch user.
    return lines.isEmpty() ? QJsonObject {} : lines.first();
}

QList<QJsonObject> HostFixture::probeRefusedRounds(int rounds, uid_t uid, gid_t gid, const QList<gid_t> &groups) const
{
    return runProbe({ socketPath(), QStringLiteral("--refused-rounds"), QString::number(rounds) }, uid, gid, groups);
}

QList<QJsonObject> HostFixture::runProbe(
    const QStringList &arguments, uid_t uid, gid_t gid, const QList<gid_t> &groups) const
{
    QProcess probe;
    probe.setProgram(probeExecutable());
    probe.setArguments(arguments);
    // Copied into a vector and captured by value, so the child-side modifier has contiguous gid_t
    // storage without touching the Qt list.
    const std::vector<gid_t> list(groups.begin(), groups.end());
    probe.setChildProcessModifier([uid, gid, list] {
        // Runs in the child between fork and exec. Groups and gid come first, because once setuid
        // leaves root, setgroups and setgid would fail.
        if (::setgroups(list.size(), list.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
    });
    probe.start();
    // Output is read even if the 20 s wait ran out.
    probe.waitForFinished(20000);
    QList<QJsonObject> replies;
    for (const auto &line : probe.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            replies.append(QJsonDocument::fromJson(line).object());
    return replies;
}

namespace {

/// One byte carrying one descriptor over a Unix socket; filled in place, so the forked child may use it.
struct DescriptorMessage {
    char byte = 'c';
    iovec data { &byte, 1 };
    // Aligned and sized with CMSG_SPACE for exactly one int descriptor.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message {};

    // The header points into this object's own members, which is why copying is deleted below.
    DescriptorMessage()
    {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
    }
    DescriptorMessage(const DescriptorMessage &) = delete;
    DescriptorMessage &operator=(const DescriptorMessage &) = delete;
};

} // namespace

int HostFixture::connectAs(uid_t uid, gid_t gid, const QList<gid_t> &groups) const
{
    int pair[2];
    // pair[1] is the child's sending end and pair[0] is the parent's receiving end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // Everything the child needs is prepared before fork, because the child may only make system
    // calls.
    const QByteArray path = QFile::encodeName(socketPath());
    const std::vector<gid_t> list(groups.begin(), groups.end());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: the test process has threads.
        if (::setgroups(list.size(), list.data()) != 0 || ::setresgid(gid, gid, gid) != 0
            || ::setresuid(uid, uid, uid) != 0)
            ::_exit(90);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(91);
        DescriptorMessage carrier;
        cmsghdr *header = CMSG_FIRSTHDR(&carrier.message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        // One data byte carries the descriptor as SCM_RIGHTS. The parent counts success only when
        // exactly that byte arrives.
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
        ::_exit(::sendmsg(pair[1], &carrier.message, 0) == 1 ? 0 : 92);
    }
    ::close(pair[1]);
    int fd = -1;
    if (child > 0) {
        DescriptorMessage carrier;
        // If the child exited without sending, both write ends are closed, recvmsg returns 0, and
        // fd stays -1. A failed fork, where child is -1, also leaves -1.
        if (::recvmsg(pair[0], &carrier.message, MSG_CMSG_CLOEXEC) == 1) {
            const cmsghdr *header = CMSG_FIRSTHDR(&carrier.message);
            if (header && header->cmsg_type == SCM_RIGHTS)
                std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(pair[0]);
    // The caller owns the returned descriptor and must close it.
    return fd;
}

// Computed once per process; the unshare probe runs `true` in a new private mount namespace.
bool HostFixture::hasTestUsers()
{
    // Root, and allowed to make a mount namespace (a container may forbid it).
    static const bool possible = ::geteuid() == 0
        && QProcess::execute(QStringLiteral("unshare"),
               { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("true") })
            == 0;
    return possible;
}

void HostFixture::writeUserDatabase() const
{
    const auto systemFile = [](const char *path) {
        QFile file(QString::fromLatin1(path));
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Adds a trailing newline if missing, so the appended entries start on lines of their own.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += '\n';
        return bytes;
    };
    QByteArray passwd = systemFile("/etc/passwd");
    QByteArray groups = systemFile("/etc/group");
    const auto userLine = [](const QByteArray &name, uid_t uid, gid_t gid) {
        // A non-login entry such as "kxtest-m0:x:424201:424200::/nonexistent:/bin/false".
        return name + ":x:" + QByteArray::number(uid) + ':' + QByteArray::number(gid) + "::/nonexistent:/bin/false\n";
    };
    for (int i = 0; i < memberCount; ++i)
        passwd += userLine("kxtest-m" + QByteArray::number(i), member(i), groupId());
    passwd += userLine("kxtest-listed", listedMember(), listedMemberGroup());
    passwd += userLine("kxtest-outsider", outsider(), outsiderGroup());
    // kxtest-listed appears as a secondary member of the host's group while its primary group is
    // its own.
    groups += group().toLatin1() + ":x:" + QByteArray::number(groupId()) + ":kxtest-listed\n";
    groups += "kxtest-listed:x:" + QByteArray::number(listedMemberGroup()) + ":\n";
    groups += "kxtest-outsider:x:" + QByteArray::number(outsiderGroup()) + ":\n";
    for (const auto &[name, bytes] : { std::pair { "/passwd", passwd }, std::pair { "/group", groups } }) {
        QFile file(m_dir.path() + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        // Mode 0644, so the host can read both files once they are bind-mounted over /etc.
        file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
}

void HostFixture::addProvider(const QString &bundleIdentifier, const QStringList &arguments)
{
    QStringList quoted;
    for (const auto &argument : arguments)
        quoted << QLatin1Char('\'') + argument + QLatin1Char('\'');
    const QString script
        = QStringLiteral("#!/bin/sh\nexec '%1' --log '%2' %3\n")
              .arg(providerExecutable(), m_dir.path() + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".log"),
                  quoted.join(QLatin1Char(' ')));
    // The script is named after the bundle identifier. The provider logs to <root>/<bundle>.log,
    // which calls() reads.
    QFile file(providerDirectory() + QLatin1Char('/') + bundleIdentifier);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

QList<QJsonObject> HostFixture::calls(const QString &bundleIdentifier) const
{
    QList<QJsonObject> result;
    QFile file(m_dir.path() + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".log"));
    // No log yet, for example when the provider never ran, gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const auto &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

QList<QJsonObject> HostFixture::calls(const QString &bundleIdentifier, const QString &call) const
{
    QList<QJsonObject> result;
    for (const auto &entry : calls(bundleIdentifier))
        if (entry.value(QStringLiteral("call")).toString() == call)
            result.append(entry);
    return result;
}

bool HostFixture::start(const QStringList &extraArguments, const QStringList &givenWrapper)
{
    QStringList wrapper = givenWrapper;
    if (hasTestUsers()) {
        // "sh" fills $0 and the two files become $1 and $2. After `shift 2`, "$@" is the caller's
        // wrapper followed by the host, and exec keeps the pid so hostPid() refers to that
        // process.
        writeUserDatabase();
        // The host's own /etc/passwd and /etc/group; exec keeps its pid.
        wrapper = QStringList { QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
            QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group && shift 2 "
                           "&& exec \"$@\""),
            QStringLiteral("sh"), m_dir.path() + QStringLiteral("/passwd"), m_dir.path() + QStringLiteral("/group") }
            + wrapper;
    }
    // With wrapper {prlimit, --nofile=512:512, --}, the program is prlimit and its arguments are
    // "--nofile=512:512 -- <host> --socket …", followed by extraArguments.
    m_host.setProgram(wrapper.isEmpty() ? hostExecutable() : wrapper.first());
    m_host.setArguments(wrapper.mid(1) + (wrapper.isEmpty() ? QStringList {} : QStringList { hostExecutable() })
        + QStringList { QStringLiteral("--socket"), socketPath(), QStringLiteral("--profiles"), profileDirectory(),
            QStringLiteral("--providers"), providerDirectory(), QStringLiteral("--backoff-ms"), QStringLiteral("300"),
            QStringLiteral("--stop-grace-ms"), QStringLiteral("1000"),
            // The personal VPN keeps its files here too, and finds no charon.
            QStringLiteral("--personal-profiles"), m_dir.path() + QStringLiteral("/personal"),
            QStringLiteral("--vici-socket"), m_dir.path() + QStringLiteral("/charon.vici"),
            QStringLiteral("--network-record"), networkRecordPath(), QStringLiteral("--group"), group(),
            QStringLiteral("--web-api-config"), webAPIConfig(), QStringLiteral("--shared-base"), sharedBase() }
        + extraArguments);
    // The host's stdout and stderr go straight to the test's own.
    m_host.setProcessChannelMode(QProcess::ForwardedChannels);
    m_host.start();
    if (!m_host.waitForStarted(5000))
        return false;
    // A process that exits ends the wait early, and the Running check then reports failure;
    // otherwise each try allows 100 ms to connect.
    return spinUntil([this] {
        if (m_host.state() == QProcess::NotRunning)
            return true; // it ended: the check below says it did not come up
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(100);
    }) && m_host.state() == QProcess::Running;
}

void HostFixture::stop()
{
    // Without a running host there is nothing to stop. Otherwise it gets SIGTERM and 5 s, then
    // SIGKILL and 2 s more.
    if (m_host.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_host.processId()), SIGTERM);
    if (!m_host.waitForFinished(5000)) {
        m_host.kill();
        m_host.waitForFinished(2000);
    }
}

std::shared_ptr<TunnelProviderManager> HostFixture::saveProfile(const QString &bundleIdentifier, bool onDemand)
{
    // The manager keeps the client's raw pointer, so it must not outlive this fixture.
    auto manager = std::make_shared<TunnelProviderManager>(m_client.get());
    auto &profile = manager->profile();
    profile.localizedDescription = QStringLiteral("S1");
    profile.enabled = true;
    profile.onDemandEnabled = onDemand;
    // On demand gets a single default-constructed rule.
    if (onDemand)
        profile.onDemandRules = { OnDemandRule {} };
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = bundleIdentifier;
    protocol.serverAddress = QStringLiteral("192.0.2.1");
    profile.protocolConfiguration = protocol;
    // Blocks until the save completes through the running host.
    runTask(manager->saveToPreferences());
    return manager;
}

} // namespace kxtest
