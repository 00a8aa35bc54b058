// The real keldrix-tunneld under hostile local callers: who may connect, a
// connection flood, a peer that never reads, oversized and damaged profiles,
// web APIs the host does not allow, planted shared folders and a second
// user's tunnel.

#include "api/base/APIEnvironment.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// Application identifier the tests work under; the provider identifier below is this plus
// ".systemextension", and the bundleIdentifier filter and shared-folder tests rely on the two
// sharing that prefix.
const QString kApplication = QStringLiteral("net.kxtest.app");
// Registered with the fixture in SetUp before any start, so every profile built by profile() names
// a provider the host knows.
const QString kProvider = kApplication + QStringLiteral(".systemextension");

// Builds a frame without an id: the probe tool adds one to each frame it sends, using the frame's
// argument position.
QJsonObject probeRequest(const QString &name, const QJsonObject &body = {})
{
    return QJsonObject { { kRequest, name }, { kBody, body } };
}

// Reads the error object a failed reply carries in kError; use it only on replies that failed.
PlatformError errorOf(const QJsonObject &reply)
{
    return PlatformError::fromJson(reply.value(kError).toObject());
}

// The path is cut to sun_path's size less one byte, so the zero-initialised address always ends in
// a terminator; on a failed connect the socket is closed and -1 is returned.
int connectTo(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Each test gets a fresh HostFixture, so the host state, profile directory and shared folders of
// one test do not carry into the next.
class HostSafetyTest : public ::testing::Test {
protected:
    // The provider must be added before host.start(), since tests start the host themselves, some
    // only after preparing files it reads at start.
    void SetUp() override { host.addProvider(kProvider); }
    void TearDown() override
    {
        // The predicate never holds, so this waits the full 20 ms and gives a host that is failing
        // on the test's last request time to exit before the running check below.
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        // The host must outlive every test, so a test that stops it has to start it again before
        // returning.
        EXPECT_TRUE(host.running()) << "keldrix-tunneld ended during the test";
    }

    /// A member of the host's group other than root, when the test can act as one.
    static std::optional<passwd> member()
    {
        // Without test users the optional stays empty, and the tests that need a second user skip.
        if (!kxtest::HostFixture::hasTestUsers())
            return std::nullopt;
        // Only pw_uid and pw_gid are filled in; the callers read no other field.
        passwd entry {};
        entry.pw_uid = kxtest::HostFixture::member(0);
        entry.pw_gid = kxtest::HostFixture::groupId();
        return entry;
    }

    /// A profile of the scripted provider with `configuration` as its provider configuration.
    QJsonObject profile(const QVariantMap &configuration = {}) const
    {
        // Each call builds a new profile without an identifier: saving it sixteen times yields
        // sixteen files below, so every save of it is stored as a new profile.
        TunnelProfile profile;
        profile.localizedDescription = QStringLiteral("S1");
        profile.enabled = true;
        TunnelProviderProtocol protocol;
        protocol.providerBundleIdentifier = kProvider;
        // A documentation address (TEST-NET-1), so the scripted provider is never pointed at a
        // real server.
        protocol.serverAddress = QStringLiteral("192.0.2.1");
        protocol.providerConfiguration = configuration;
        profile.protocolConfiguration = protocol;
        return profile.toJson();
    }

    // Runs the client's coroutine to completion on the fixture's connection, which acts as the
    // test's own user; an error reply comes back as a thrown PlatformError.
    QJsonObject call(const QString &name, const QJsonObject &body) { return runTask(host.client().call(name, body)); }

    // Turns the call's outcome into a value: the thrown error, or an error in a "none" domain when
    // the call succeeded, so any is() check on an accepted request fails instead of leaving the
    // test with no exception to inspect.
    PlatformError callError(const QString &name, const QJsonObject &body)
    {
        try {
            call(name, body);
        } catch (const PlatformError &error) {
            return error;
        }
        return PlatformError(QStringLiteral("none"), 0, QStringLiteral("accepted"));
    }

    kxtest::HostFixture host;
};

TEST_F(HostSafetyTest, OnlyRootAndMembersOfTheGroupMayUseTheHost)
{
    // Running callers as other users requires the fixture's test accounts, which exist only when
    // the test runs as root.
    if (!kxtest::HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to run callers as other users";
    ASSERT_TRUE(host.start());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(host.socketPath()).constData(), &info), 0);
    // Mode 0660 with the host's group means the file system admits only owner and group: a process
    // without that group among its ids cannot connect at all, which gives the cannotConnect case.
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(info.st_gid, kxtest::HostFixture::groupId());

    struct Case {
        const char *name;
        uid_t uid;
        gid_t gid;
        QList<gid_t> groups;
        // Served callers get results, refused callers get the refusal event and a closed link, and
        // the rest never get a connection.
        enum { served, refused, cannotConnect } outcome;
    };
    using kxtest::HostFixture;
    // Group id of the host's group, used as a primary or supplementary group below.
    const gid_t member = HostFixture::groupId();
    const Case cases[] = {
        { "member by its primary group", HostFixture::member(0), member, {}, Case::served },
        { "member listed in the group", HostFixture::listedMember(), HostFixture::listedMemberGroup(), { member },
            Case::served },
        // The process carries the group (so the socket lets it in), but the
        // system does not list the user in it: the host's own check refuses.
        { "outsider carrying the group", HostFixture::outsider(), HostFixture::outsiderGroup(), { member },
            Case::refused },
        // A member can run processes under uids nobody registered (a user
        // namespace over his subordinate ids) with the group as theirs.
        { "made-up uid with the group as its own", 431000, member, {}, Case::refused },
        { "made-up uid carrying the group", 431001, 431001, { member }, Case::refused },
        { "outsider", HostFixture::outsider(), HostFixture::outsiderGroup(), {}, Case::cannotConnect },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sends the same two requests, a listing then a save, so a caller that is
        // served leaves exactly one profile file behind.
        const auto replies = host.probe(
            { probeRequest(request::loadAll), probeRequest(request::save, { { key::profile, profile() } }) }, c.uid,
            c.gid, c.groups);
        // The probe prints nothing when its connect fails, so no reply lines come back.
        if (c.outcome == Case::cannotConnect) {
            EXPECT_TRUE(replies.isEmpty());
            continue;
        }
        if (c.outcome == Case::served) {
            // Both lines must be results: the listing, then the save.
            ASSERT_EQ(replies.size(), 2);
            for (const auto &reply : replies)
                EXPECT_TRUE(reply.contains(kResult)) << QJsonDocument(reply).toJson().constData();
            continue;
        }
        // The refusal, once, and the host hangs up without answering a request.
        ASSERT_FALSE(replies.isEmpty());
        // The refusal is an event, not a reply to a request id; the probe takes it as the answer
        // to its first request.
        EXPECT_EQ(replies[0].value(kEvent).toString(), event::refused);
        // The error sits under the event body's error key, not under kError as it would in a
        // reply.
        const auto error = PlatformError::fromJson(replies[0].value(kBody).toObject().value(key::error).toObject());
        EXPECT_TRUE(error.is(HostError::domain, HostError::notInGroup)) << error.what();
        // The message names the group the caller is missing.
        EXPECT_TRUE(error.message().contains(kxtest::HostFixture::group()));
        // Once the host has hung up, the probe prints {"closed":true} and stops, so any further
        // line must be that marker.
        for (const auto &reply : replies.mid(1))
            EXPECT_TRUE(reply.value(QStringLiteral("closed")).toBool()) << QJsonDocument(reply).toJson().constData();
        // The application shows that refusal, not a lost link.
        const auto shown = errorOf(host.probeClient(c.uid, c.gid, c.groups));
        // probeClient goes through HostClient, so this checks that the application reports the
        // group refusal itself and not a generic connection loss.
        EXPECT_TRUE(shown.is(HostError::domain, HostError::notInGroup)) << shown.what();
        EXPECT_TRUE(shown.message().contains(kxtest::HostFixture::group())) << shown.what();
    }
    // Only the members' saves went through.
    EXPECT_EQ(QDir(host.profileDirectory()).entryList({ QStringLiteral("*.json") }, QDir::Files).size(), 2);
}

TEST_F(HostSafetyTest, ARefusedCallerThatWroteFirstReadsTheRefusalEveryTime)
{
    if (!kxtest::HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to run callers as other users";
    ASSERT_TRUE(host.start());
    using kxtest::HostFixture;
    struct Case {
        const char *name;
        uid_t uid;
        gid_t gid;
        QList<gid_t> groups;
    };
    const Case cases[] = {
        { "made-up uid with the group as its own", 431100, HostFixture::groupId(), {} },
        { "outsider carrying the group", HostFixture::outsider(), HostFixture::outsiderGroup(),
            { HostFixture::groupId() } },
    };
    // Each round is a fresh connection, so losing the refusal in even one of the hundred brings
    // the count below kRounds.
    constexpr int kRounds = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The probe prints one line per round and stops at the first failed connect, so a short
        // list means a round could not connect.
        const auto rounds = host.probeRefusedRounds(kRounds, c.uid, c.gid, c.groups);
        ASSERT_EQ(rounds.size(), kRounds);
        const auto refused = std::count_if(rounds.begin(), rounds.end(),
            [](const QJsonObject &round) { return round.value(QStringLiteral("refused")).toBool(); });
        // Closed with the request unread, the link would be reset and the refusal lost with it.
        EXPECT_EQ(refused, kRounds) << "the refusal was lost with the link";
    }
}

TEST_F(HostSafetyTest, ConnectionFloodFromOneUserNeverTakesTheSocket)
{
    // The flood needs descriptors of its own.
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // min keeps the request within the hard limit, which the soft limit may not exceed; the test's
    // own flood needs up to 1100 descriptors on top of its normal ones.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2400)
        GTEST_SKIP() << "cannot open enough descriptors for the flood";

    struct Case {
        const char *name;
        QStringList arguments;
        // Number of connections opened before the check; 200 stays within the host's 1024
        // descriptors, 1100 goes past them.
        int flood;
        bool withinDescriptors; ///< the last connection of the flood is served
    };
    // Root's: root has no per-user cap, only the descriptors bound it.
    const Case cases[] = {
        { "past a member's cap", {}, 200, true },
        // Accepting runs out of descriptors and must pause, not close the listening socket.
        { "past the host's descriptors", {}, 1100, false },
    };
    // Each case starts its own host under its own descriptor limit and stops it at the end of the
    // loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers' runtime needs a descriptor of its own (a pipe) to check an object's type: in a host
        // out of descriptors it reports a fault where there is none.
        if (!c.withinDescriptors)
            continue;
#endif
        // prlimit runs the host with 1024 descriptors, soft and hard, so the second case must
        // exhaust it.
        ASSERT_TRUE(host.start(
            c.arguments, { QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--") }));
        std::vector<int> flood;
        for (int i = 0; i < c.flood; ++i) {
            const int fd = connectTo(host.socketPath());
            // A failed connect is skipped, so flood holds only the links that actually connected.
            if (fd >= 0)
                flood.push_back(fd);
        }
        if (c.withinDescriptors) {
            const QByteArray request = FrameCodec::encode(
                QJsonObject { { kId, 1 }, { kRequest, request::loadAll }, { kBody, QJsonObject {} } });
            // The last link of the flood sends a listing; receiving any bytes within 10 s shows
            // root's 200th connection was still served.
            ASSERT_EQ(::send(flood.back(), request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
            pollfd entry { flood.back(), POLLIN, 0 };
            char reply[4096];
            EXPECT_TRUE(::poll(&entry, 1, 10000) > 0 && ::recv(flood.back(), reply, sizeof(reply), 0) > 0)
                << "root's last connection got no answer";
        } else {
            // More than a thousand of 1100 links connected while the host had at most 1024
            // descriptors, so its listening socket stayed open instead of being closed.
            EXPECT_GT(flood.size(), 1000u);
        }
        // The socket file and the listening socket are still there for everybody.
        EXPECT_TRUE(QFileInfo::exists(host.socketPath()));
        // Closing the flood gives the host its descriptors back; the retry loop below then gives
        // it up to 15 s to resume accepting and answer a fresh call.
        for (const int fd : flood)
            ::close(fd);
        EXPECT_TRUE(spinUntil(
            [&] {
                try {
                    call(request::loadAll, {});
                    return true;
                } catch (const PlatformError &) {
                    return false;
                }
            },
            std::chrono::seconds(15)));
        // Stopped so the next case can start a host with a new limit.
        host.stop();
    }
    // Restarted with defaults so TearDown finds a running host.
    host.start();
}

TEST_F(HostSafetyTest, DescriptorLimitThatLeavesMembersNoConnectionStopsTheStart)
{
    // Below the reserve the host keeps for root and its own work.
    EXPECT_FALSE(
        host.start({}, { QStringLiteral("prlimit"), QStringLiteral("--nofile=100:100"), QStringLiteral("--") }));
    // The start is expected to fail with the host exiting on its own.
    ASSERT_TRUE(host.waitForExit());
    // The status the service unit does not restart after.
    EXPECT_EQ(host.exitCode(), 78);
    // A host that refused to start leaves no socket file behind.
    EXPECT_FALSE(QFileInfo::exists(host.socketPath()));
    // Started normally again so TearDown's running check holds.
    ASSERT_TRUE(host.start());
}

TEST_F(HostSafetyTest, PeerThatNeverReadsRepliesIsDropped)
{
    ASSERT_TRUE(host.start());
    // A profile of about 60 KiB: 300 unread replies are 18 MB.
    const auto saved
        = call(request::save, { { key::profile, profile({ { QStringLiteral("pad"), QString(60000, 'x') } }) } });
    // Identifier of the padded profile, which every one of the 300 loads below asks for.
    const QString identifier = saved.value(key::profile).toObject().value(key::identifier).toString();
    const int fd = connectTo(host.socketPath());
    ASSERT_GE(fd, 0);
    QByteArray requests;
    // Three hundred pipelined loads, each answered with the same 60 KiB profile: far more reply
    // data than the socket buffers hold while the test reads nothing.
    for (int i = 1; i <= 300; ++i)
        requests += FrameCodec::encode(QJsonObject {
            { kId, i }, { kRequest, request::load }, { kBody, QJsonObject { { key::identifier, identifier } } } });
    qsizetype sent = 0;
    // send may write only part of the buffer, so the loop continues from the offset; with
    // MSG_NOSIGNAL a host that already hung up makes send fail instead of raising SIGPIPE.
    while (sent < requests.size()) {
        const auto count = ::send(fd, requests.constData() + sent, size_t(requests.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            break; // the host has hung up already
        sent += count;
    }
    // Let the host read everything and fall behind on its replies.
    spinUntil([] { return false; }, std::chrono::milliseconds(1500));
    // Drains what the host managed to send before it dropped the link, counting only complete
    // frames.
    FrameCodec codec;
    int replies = 0;
    bool closed = false;
    char buffer[65536];
    while (!closed) {
        pollfd entry { fd, POLLIN, 0 };
        // Five seconds of silence ends the loop with closed still false, which fails the check
        // below.
        if (::poll(&entry, 1, 5000) <= 0)
            break;
        const auto count = ::recv(fd, buffer, sizeof(buffer), 0);
        // A zero read (the host hung up) or an error (the link was reset) both count as closed.
        closed = count <= 0;
        if (count > 0)
            codec.append(QByteArray(buffer, count));
        while (codec.next())
            ++replies;
    }
    ::close(fd);
    EXPECT_TRUE(closed);
    // Fewer than 300 replies shows the host dropped the peer before answering everything.
    EXPECT_LT(replies, 300);
    // Dropping one slow peer must not disturb the host's other callers.
    EXPECT_NO_THROW(call(request::load, { { key::identifier, identifier } }));
}

// Wraps "x" in depth arrays: nested(2) is [["x"]], and nested(60) puts the string 60 arrays deep.
QJsonValue nested(int depth)
{
    QJsonValue value = QStringLiteral("x");
    for (int i = 0; i < depth; ++i)
        value = QJsonArray { value };
    return value;
}

TEST_F(HostSafetyTest, StoredProfilesAreBoundedAndCompact)
{
    ASSERT_TRUE(host.start());
    struct Case {
        const char *name;
        QJsonObject profile;
    };
    // The deep profile keeps every normal field and only adds one key, so its depth is the only
    // reason for a refusal.
    auto deep = profile();
    auto protocol = deep.value(QStringLiteral("protocolConfiguration")).toObject();
    protocol.insert(QStringLiteral("deep"), nested(60));
    deep.insert(QStringLiteral("protocolConfiguration"), protocol);
    const Case cases[] = {
        { "larger than 64 KiB", profile({ { QStringLiteral("pad"), QString(70000, 'x') } }) },
        { "nested too deeply", deep },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            callError(request::save, { { key::profile, c.profile } }).is(HostError::domain, HostError::limitExceeded));
    }
    // Neither refused save may leave a file behind.
    EXPECT_TRUE(QDir(host.profileDirectory()).entryList(QDir::Files).isEmpty());

    // Sixteen profiles per user, each stored in one compact line.
    for (int i = 0; i < 16; ++i)
        call(request::save, { { key::profile, profile() } });
    // The seventeenth save for the same user is refused on the count alone, since it is an
    // ordinary profile.
    EXPECT_TRUE(
        callError(request::save, { { key::profile, profile() } }).is(HostError::domain, HostError::limitExceeded));
    const auto files = QDir(host.profileDirectory()).entryList({ QStringLiteral("*.json") }, QDir::Files);
    ASSERT_EQ(files.size(), 16);
    QFile file(host.profileDirectory() + QLatin1Char('/') + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored profile is one compact line, unlike QJsonDocument's default indented output.
    EXPECT_FALSE(file.readAll().contains('\n'));
}

TEST_F(HostSafetyTest, DamagedProfilesAreListedToTheirOwnerAndRemovable)
{
    // Files no save of this host writes: too large, too deep, not a profile.
    QDir().mkpath(host.profileDirectory());
    struct Case {
        QString identifier;
        QByteArray bytes;
    };
    // Written under identifier-shaped names before the host starts: 2 << 20 is 2,097,152 spaces
    // followed by a valid "{}", then a 100-deep array, then text that is not JSON.
    const Case cases[] = {
        { QStringLiteral("00000000-0000-4000-8000-000000000001"), QByteArray(2 << 20, ' ') + "{}" },
        { QStringLiteral("00000000-0000-4000-8000-000000000002"),
            QJsonDocument(QJsonObject { { QStringLiteral("profile"), nested(100) } }).toJson(QJsonDocument::Compact) },
        { QStringLiteral("00000000-0000-4000-8000-000000000003"), "{not json" },
    };
    for (const auto &c : cases) {
        QFile file(host.profileDirectory() + QLatin1Char('/') + c.identifier + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
    }
    // One more, of another user: the file's owner is the profile's user.
    const auto user = member();
    const QString foreign = QStringLiteral("00000000-0000-4000-8000-000000000004");
    const QString foreignPath = host.profileDirectory() + QLatin1Char('/') + foreign + QStringLiteral(".json");
    if (user) {
        QFile file(foreignPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        // Giving the file to the member makes it that member's profile; root's listing below finds
        // three damaged entries, not four.
        ASSERT_EQ(::chown(QFile::encodeName(foreignPath).constData(), user->pw_uid, user->pw_gid), 0);
    }
    ASSERT_TRUE(host.start());
    const auto listing = call(request::loadAll, {});
    // None of the files yields a valid profile, so all of them appear only under damaged.
    EXPECT_TRUE(listing.value(key::profiles).toArray().isEmpty());
    QStringList damaged;
    for (const auto &entry : listing.value(key::damaged).toArray())
        damaged << entry.toObject().value(key::identifier).toString();
    damaged.sort();
    ASSERT_EQ(damaged.size(), 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        // A damaged profile cannot be loaded, yet a remove of the same identifier still succeeds
        // and deletes the file.
        EXPECT_TRUE(callError(request::load, { { key::identifier, c.identifier } })
                        .is(VPNError::domain, VPNError::configurationReadWriteFailed));
        call(request::remove, { { key::identifier, c.identifier } });
        EXPECT_FALSE(
            QFile::exists(host.profileDirectory() + QLatin1Char('/') + c.identifier + QStringLiteral(".json")));
    }
    // After the removals, nothing is left to report as damaged.
    EXPECT_TRUE(call(request::loadAll, {}).value(key::damaged).toArray().isEmpty());

    if (user) {
        // Listed to its owner only, who may remove it.
        const auto replies = host.probe(
            { probeRequest(request::loadAll), probeRequest(request::remove, { { key::identifier, foreign } }) },
            user->pw_uid, kxtest::HostFixture::groupId());
        ASSERT_EQ(replies.size(), 2);
        const auto listed = replies[0].value(kResult).toObject().value(key::damaged).toArray();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].toObject().value(key::identifier).toString(), foreign);
        EXPECT_TRUE(replies[1].contains(kResult));
        EXPECT_FALSE(QFile::exists(foreignPath));
    }
}

TEST_F(HostSafetyTest, ProfilesNameOnlyWebAPIsTheHostAllows)
{
    // An empty file: only its path is checked here, as it is passed on to the provider.
    const QString ca = host.root() + QStringLiteral("/api-ca.pem");
    QFile caFile(ca);
    ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
    caFile.close();
    // Truncates and rewrites the list, then applies the permissions, so a case can make the same
    // file writable by others.
    const auto writeConfig = [&](const QJsonArray &entries, QFileDevice::Permissions permissions) {
        QFile file(host.webAPIConfig());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("webAPIs"), entries } }).toJson());
        file.close();
        file.setPermissions(permissions);
    };
    const auto withBaseURL = [&](const QString &url) { return profile({ { QStringLiteral("baseURL"), url } }); };
    // Mode 0600: only the owner may read or write.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Without a list, the web API the application is built with, and no other.
    ASSERT_TRUE(QFile::remove(host.webAPIConfig()));
    ASSERT_TRUE(host.start());
    // With no list file, the stage environment's base URL is accepted and any other is refused.
    EXPECT_NO_THROW(call(request::save, { { key::profile, withBaseURL(apiBaseURL(APIEnvironment::stage)) } }));
    EXPECT_TRUE(callError(request::save, { { key::profile, withBaseURL(QStringLiteral("https://adm.kx.test")) } })
                    .is(HostError::domain, HostError::webAPINotAllowed));
    host.stop();

    // Lists one web API, with a trailing slash, and a CA file for it.
    writeConfig(QJsonArray { QJsonObject { { QStringLiteral("baseURL"), QStringLiteral("https://adm.lab.test/") },
                    { QStringLiteral("caFile"), ca } } },
        ownerOnly);
    ASSERT_TRUE(host.start());

    struct Case {
        const char *name;
        QString baseURL;
        bool allowed;
    };
    // The host name matches case-insensitively, and the default port and a trailing slash do not
    // matter, but the scheme and an explicit port must match.
    const Case cases[] = {
        { "listed", QStringLiteral("https://adm.lab.test"), true },
        { "listed, other spelling", QStringLiteral("https://ADM.lab.test:443/"), true },
        { "another host", QStringLiteral("https://attacker.test"), false },
        { "plain http", QStringLiteral("http://adm.lab.test"), false },
        { "another port", QStringLiteral("https://adm.lab.test:8443"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = callError(request::save, { { key::profile, withBaseURL(c.baseURL) } });
        EXPECT_EQ(error.is(HostError::domain, HostError::webAPINotAllowed), !c.allowed) << error.what();
    }

    // The provider is told which CA to trust for that web API.
    const auto saved = call(request::save, { { key::profile, withBaseURL(QStringLiteral("https://adm.lab.test")) } });
    const QString identifier = saved.value(key::profile).toObject().value(key::identifier).toString();
    // Starting the allowed profile lets the scripted provider record the start message it was
    // sent.
    call(request::start, { { key::identifier, identifier } });
    ASSERT_TRUE(spinUntil([&] { return !host.calls(kProvider, QStringLiteral("start")).isEmpty(); }));
    // The start message carries the listed CA file's path under webAPICAFile.
    EXPECT_EQ(host.calls(kProvider, QStringLiteral("start"))
                  .first()
                  .value(QStringLiteral("start"))
                  .toObject()
                  .value(key::webAPICAFile),
        ca);
    // The tunnel is stopped and the test waits for disconnected, so the later start meets no
    // running tunnel.
    call(request::stop, { { key::identifier, identifier } });
    ASSERT_TRUE(spinUntil([&] {
        return call(request::status, { { key::identifier, identifier } }).value(key::status).toInt()
            == int(VPNStatus::disconnected);
    }));

    // A list others could have written allows nothing, not even what it names.
    writeConfig(QJsonArray { QJsonObject { { QStringLiteral("baseURL"), QStringLiteral("https://attacker.test") } } },
        ownerOnly | QFileDevice::WriteOther);
    EXPECT_TRUE(callError(request::save, { { key::profile, withBaseURL(QStringLiteral("https://attacker.test")) } })
                    .is(HostError::domain, HostError::webAPINotAllowed));
    // Even an already saved profile cannot start once the list is writable by others.
    EXPECT_TRUE(callError(request::start, { { key::identifier, identifier } })
                    .is(HostError::domain, HostError::webAPINotAllowed));
}

TEST_F(HostSafetyTest, ForeignSharedFolderPlantedFirstDoesNotBreakAUser)
{
    const auto user = member();
    if (!user)
        GTEST_SKIP() << "needs root to act as another user";
    // Another user made the application's folder first, open to all, with a
    // token file of theirs in it, and a folder named after root's uid.
    const QString planted = host.sharedBase() + QLatin1Char('/') + kApplication;
    // The 0 subfolder sits where root's own folder would go, named after root's uid.
    QDir().mkpath(planted + QStringLiteral("/0"));
    QFile token(planted + QStringLiteral("/packet-tunnel.data"));
    ASSERT_TRUE(token.open(QIODevice::WriteOnly));
    token.write("planted");
    token.close();
    // Folder, subfolder and token all belong to the member, and the folder is then opened to
    // everyone.
    for (const auto &path : { planted, planted + QStringLiteral("/0"), token.fileName() })
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid), 0);
    ::chmod(QFile::encodeName(planted).constData(), 0777);
    ASSERT_TRUE(host.start());

    // Each user gets a folder of their own under a root-owned one.
    struct Case {
        const char *name;
        uid_t uid;
        gid_t gid;
    };
    const Case cases[] = {
        { "root", 0, 0 },
        { "member", user->pw_uid, kxtest::HostFixture::groupId() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Root asks through the fixture's client, the member through the probe; root's result is
        // wrapped into the probe's reply shape so both are checked alike.
        const auto replies = c.uid == 0
            ? QList<QJsonObject> { QJsonObject {
                { kResult, call(request::sharedDirectory, { { key::name, kApplication } }) } } }
            : host.probe({ probeRequest(request::sharedDirectory, { { key::name, kApplication } }) }, c.uid, c.gid);
        ASSERT_EQ(replies.size(), 1);
        const QString path = replies[0].value(kResult).toObject().value(key::path).toString();
        // Each user's folder is the application folder followed by the user's uid.
        EXPECT_EQ(path, planted + QLatin1Char('/') + QString::number(c.uid));
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, c.uid);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(QFile::encodeName(planted).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        // The application folder at the same path is now root's, with mode 0711: others may pass
        // through to their own folder but cannot list or write it.
        EXPECT_EQ(info.st_mode & 07777, 0711u);
    }
    // The planted folder was moved aside whole; nothing of it is read.
    EXPECT_FALSE(QFile::exists(planted + QStringLiteral("/packet-tunnel.data")));
    // Two entries in the shared base: the new folder, and the planted one moved aside under
    // another name.
    EXPECT_EQ(QDir(host.sharedBase()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

    // The token then goes to and comes from root's own folder.
    MainBundle::setIdentifier(kApplication);
    KeychainStorage storage;
    storage.setBaseDirectory(host.sharedBase());
    // A fixed 32-byte key; its value does not matter here.
    storage.initialize(
        QStringLiteral("KELDRIX"), QStringLiteral("group.") + kApplication, QByteArray(32, '\x07'), false);
    storage.saveRefreshToken(QStringLiteral("rt-1"));
    EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("rt-1"));
    // The token lands in root's uid folder inside the new application folder.
    EXPECT_TRUE(QFile::exists(planted + QStringLiteral("/0/packet-tunnel.data")));
    MainBundle::setIdentifier(QString());

    // Only an application whose extension is registered gets a folder.
    EXPECT_TRUE(callError(request::sharedDirectory, { { key::name, QStringLiteral("net.kxtest.unknown") } })
                    .is(VPNError::domain, VPNError::configurationInvalid));
    // A name shaped like a path is refused as a bad request, not as an unknown application.
    EXPECT_TRUE(callError(request::sharedDirectory, { { key::name, QStringLiteral("../etc") } })
                    .is(HostError::domain, HostError::badRequest));
}

TEST_F(HostSafetyTest, OneTunnelPerMachineAndEachUserSeesOnlyTheirOwn)
{
    const auto user = member();
    if (!user)
        GTEST_SKIP() << "needs root to act as another user";
    // A second provider, so root can save a profile of another application below.
    host.addProvider(QStringLiteral("net.kxtest.other.systemextension"));
    ASSERT_TRUE(host.start());
    const auto saved = call(request::save, { { key::profile, profile() } });
    const QString identifier = saved.value(key::profile).toObject().value(key::identifier).toString();
    call(request::start, { { key::identifier, identifier } });
    // Root's tunnel must be connected before the member tries to start theirs.
    ASSERT_TRUE(spinUntil([&] {
        return call(request::status, { { key::identifier, identifier } }).value(key::status).toInt()
            == int(VPNStatus::connected);
    }));

    // A second user saves a profile of their own, but cannot start it while root's tunnel runs.
    const auto replies = host.probe({ probeRequest(request::save, { { key::profile, profile() } }),
                                        probeRequest(request::start, { { key::identifier, QStringLiteral("$saved") } }),
                                        probeRequest(request::loadAll) },
        user->pw_uid, kxtest::HostFixture::groupId());
    ASSERT_EQ(replies.size(), 3);
    // The second reply answers the start.
    const auto refusal = errorOf(replies[1]);
    EXPECT_TRUE(refusal.is(HostError::domain, HostError::tunnelBusy)) << refusal.what();
    EXPECT_EQ(refusal.message(), QStringLiteral("another user's VPN is connected"));
    // The member's listing holds only their own profile, not root's.
    EXPECT_EQ(replies[2].value(kResult).toObject().value(key::profiles).toArray().size(), 1);
    // The provider was launched once, for root's tunnel; the refused start launched nothing.
    EXPECT_EQ(host.calls(kProvider, QStringLiteral("launch")).size(), 1);

    // Root sees only its own profile, and with an application named, only that application's.
    auto other = profile();
    auto protocol = other.value(QStringLiteral("protocolConfiguration")).toObject();
    protocol.insert(QStringLiteral("providerBundleIdentifier"), QStringLiteral("net.kxtest.other.systemextension"));
    other.insert(QStringLiteral("protocolConfiguration"), protocol);
    // Same profile, but with the other provider, so root now owns two profiles of different
    // applications.
    call(request::save, { { key::profile, other } });
    struct Case {
        const char *name;
        QJsonObject body;
        int count;
    };
    // Filtering on kApplication finds only the profile of its provider; a shorter prefix of it
    // matches nothing, so the filter is not a plain string prefix.
    const Case cases[] = {
        { "every application", {}, 2 },
        { "this application", { { key::bundleIdentifier, kApplication } }, 1 },
        { "a prefix is no application", { { key::bundleIdentifier, QStringLiteral("net.kxtest.ap") } }, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(request::loadAll, c.body).value(key::profiles).toArray().size(), c.count);
    }
    // Root's tunnel is stopped before the test ends.
    call(request::stop, { { key::identifier, identifier } });
}

} // namespace
