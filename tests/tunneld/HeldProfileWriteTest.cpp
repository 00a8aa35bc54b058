// The real keldrix-tunneld with a profile write the disk does not return: the
// opening of each file in a profile directory waits for the test's word (a
// fanotify permission event), as on a disk whose writes hang. The host goes on
// answering every request that writes nothing, and a stop still writes what it
// had taken before it ends. Holding the opening of the directory itself shows
// when the host syncs it.

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/TunnelProfile.h"
#include "platform/hostlink/TunnelProviderProtocol.h"
#include "platform/tunneld/ProfileStore.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/tunneld/PersonalProfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

/// Holds the opening of files in one directory, or of the directory itself,
/// until released: each open waits in the kernel for this gate's answer. Needs
/// CAP_SYS_ADMIN.
class OpenGate {
public:
    enum class Held { files, directory };

    explicit OpenGate(const QString &directory, Held held = Held::files)
        : m_held(held)
    {
        m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC | O_LARGEFILE);
        if (m_fd < 0)
            return;
        if (::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD | FAN_ONDIR, AT_FDCWD,
                QFile::encodeName(directory).constData())
                != 0
            || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~OpenGate()
    {
        if (m_fd < 0)
            return;
        m_stopping = true;
        wake();
        m_thread.join();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        ::close(m_fd);
    }

    bool usable() const { return m_fd >= 0; }
    /// From now on every file opened in the directory waits until release().
    void hold() { m_holding = true; }
    /// Lets the waiting opens go on, and every later one.
    void release()
    {
        m_holding = false;
        wake();
    }
    /// Opens waiting now.
    std::size_t waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting.size();
    }

private:
    void wake() { [[maybe_unused]] const auto written = ::write(m_wake[1], "w", 1); }

    void allow(int fd)
    {
        const fanotify_response response { fd, FAN_ALLOW };
        [[maybe_unused]] const auto written = ::write(m_fd, &response, sizeof(response));
        ::close(fd);
    }

    void serve()
    {
        while (!m_stopping) {
            pollfd entries[] = { { m_fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
            ::poll(entries, 2, 1000);
            char drained[64];
            while (::read(m_wake[0], drained, sizeof(drained)) > 0) { }
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(m_fd, buffer, sizeof(buffer))) > 0) {
                auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
                for (; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
                    if (event->fd < 0)
                        continue;
                    struct stat info { };
                    const bool held = ::fstat(event->fd, &info) == 0
                        && (m_held == Held::files ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode));
                    if (held && m_holding) {
                        const std::lock_guard lock(m_mutex);
                        m_waiting.push_back(event->fd);
                    } else {
                        allow(event->fd);
                    }
                }
            }
            if (!m_holding || m_stopping) {
                const std::lock_guard lock(m_mutex);
                for (const int fd : m_waiting)
                    allow(fd);
                m_waiting.clear();
            }
        }
    }

    Held m_held;
    int m_fd = -1;
    int m_wake[2] = { -1, -1 };
    std::atomic<bool> m_holding = false;
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::vector<int> m_waiting;
    std::thread m_thread;
};

/// The system call the process's main thread waits in; -1 when it cannot be told.
long mainThreadSystemCall(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const long call = file.readAll().split(' ').first().trimmed().toLong(&ok);
    return ok ? call : -1;
}

QJsonObject tunnelSave(const QString &name)
{
    TunnelProfile profile;
    profile.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    profile.localizedDescription = name;
    profile.enabled = true;
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = QStringLiteral("net.kxtest.app.systemextension");
    protocol.serverAddress = QStringLiteral("192.0.2.1");
    profile.protocolConfiguration = protocol;
    return QJsonObject { { key::profile, profile.toJson() } };
}

QJsonObject personalSave()
{
    auto profile = kxtest::startablePersonalProfile({});
    profile.protocolConfiguration->certificateAuthority.reset();
    return QJsonObject { { personal::key::profile, profile.toJson() } };
}

class HeldProfileWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.start()); }

    kxtest::HostFixture host;
};

TEST_F(HeldProfileWriteTest, RequestsThatWriteNothingAreAnsweredWhileAWriteIsHeld)
{
    struct Case {
        const char *name;
        QString directory;
        QString save;
        QJsonObject body;
        /// A request of the same module that writes nothing.
        QString other;
    };
    const Case cases[] = {
        { "tunnel profile", host.profileDirectory(), request::save, tunnelSave(QStringLiteral("S1")),
            request::loadAll },
        { "personal configuration", host.root() + QStringLiteral("/personal"), personal::request::save, personalSave(),
            personal::request::status },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenGate gate(c.directory);
        if (!gate.usable())
            GTEST_SKIP() << "holding file opens needs CAP_SYS_ADMIN (fanotify)";
        gate.hold();
        HostClient writer(host.socketPath());
        auto saving = writer.call(c.save, c.body);
        ASSERT_TRUE(spinUntil([&] { return gate.waiting() == 1; })) << "the save never opened its file";

        // Root's other connection is answered while the write is still held.
        EXPECT_NO_THROW(runTask(host.client().call(c.other), std::chrono::seconds(30)));
        EXPECT_EQ(gate.waiting(), 1u);

        gate.release();
        QJsonObject reply;
        ASSERT_NO_THROW(reply = runTask(std::move(saving)));
        EXPECT_TRUE(reply.value(key::profile).isObject());
    }
}

TEST_F(HeldProfileWriteTest, EveryRenameAndRemovalIsSyncedToItsDirectoryBeforeTheAnswer)
{
    const QString personalDirectory = host.root() + QStringLiteral("/personal");
    const QString personalFile = personalDirectory + QStringLiteral("/%1.json").arg(::geteuid());
    const QJsonObject tunnel = tunnelSave(QStringLiteral("S1"));
    const QString identifier = tunnel.value(key::profile).toObject().value(key::identifier).toString();
    const QString tunnelFile = host.profileDirectory() + QLatin1Char('/') + identifier + QStringLiteral(".json");
    struct Case {
        const char *name;
        QString directory;
        QString request;
        QJsonObject body;
        QString file;
        bool fileStays;
        /// personal.remove is answered at once and removes the file after.
        bool answeredAfterSync = true;
    };
    const Case cases[] = {
        { "tunnel save", host.profileDirectory(), request::save, tunnel, tunnelFile, true },
        { "tunnel removal", host.profileDirectory(), request::remove, { { key::identifier, identifier } }, tunnelFile,
            false },
        { "personal save", personalDirectory, personal::request::save, personalSave(), personalFile, true },
        { "personal removal", personalDirectory, personal::request::remove, {}, personalFile, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenGate gate(c.directory, OpenGate::Held::directory);
        if (!gate.usable())
            GTEST_SKIP() << "holding the directory's opening needs CAP_SYS_ADMIN (fanotify)";
        gate.hold();
        HostClient writer(host.socketPath());
        auto answer = writer.call(c.request, c.body);
        // The directory is opened to be synced, once the file is renamed into place or unlinked.
        EXPECT_TRUE(spinUntil([&] { return gate.waiting() == 1; })) << "the directory was never synced";
        EXPECT_EQ(QFileInfo::exists(c.file), c.fileStays);
        if (c.answeredAfterSync) {
            spinUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_FALSE(answer.isReady()) << "answered before the directory was synced";
        }
        gate.release();
        EXPECT_NO_THROW(runTask(std::move(answer), std::chrono::seconds(30)));
    }
}

TEST_F(HeldProfileWriteTest, SavesTakenBeforeAStopAreOnDiskWhenTheHostEnds)
{
    OpenGate gate(host.profileDirectory());
    if (!gate.usable())
        GTEST_SKIP() << "holding file opens needs CAP_SYS_ADMIN (fanotify)";
    gate.hold();
    HostClient writer(host.socketPath());
    std::vector<QCoro::Task<QJsonObject>> saves;
    saves.push_back(writer.call(request::save, tunnelSave(QStringLiteral("S0"))));
    ASSERT_TRUE(spinUntil([&] { return gate.waiting() == 1; }));
    constexpr int kSaves = 8;
    for (int i = 1; i < kSaves; ++i)
        saves.push_back(writer.call(request::save, tunnelSave(QStringLiteral("S%1").arg(i))));
    // Answered after the saves before it on the same connection were taken.
    EXPECT_NO_THROW(runTask(writer.call(request::loadAll), std::chrono::seconds(30)));

    ::kill(pid_t(host.hostPid()), SIGTERM);
    // The event loop has ended and the host waits for its writer.
    EXPECT_TRUE(spinUntil([&] { return mainThreadSystemCall(host.hostPid()) == SYS_futex; }));
    EXPECT_EQ(gate.waiting(), 1u);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return !host.running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(host.exitCode(), 0);
    for (auto &save : saves) {
        try {
            runTask(std::move(save), std::chrono::seconds(5));
        } catch (const std::exception &) {
            // The host ended before its reply; what counts is the file.
        }
    }

    tunneld::ProfileStore store(host.profileDirectory());
    store.open();
    QStringList names;
    for (const auto &stored : store.all())
        names << stored.profile.localizedDescription.value_or(QString());
    QStringList expected;
    for (int i = 0; i < kSaves; ++i)
        expected << QStringLiteral("S%1").arg(i);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(store.damaged().isEmpty());
}

} // namespace
