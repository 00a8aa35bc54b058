// Who the tunnel host admits, from a user database and a clock of the test's
// own: membership as the database says it, never as a peer presents it, and
// each verdict kept for a while.

#include "platform/tunneld/HostAccess.h"

#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using kx::tunneld::HostAccess;

namespace {

// The group passed to HostAccess by default; a user whose primary group or listed groups include
// it counts as a member.
constexpr gid_t kGroup = 5000;

/// The test's user database: uid → user, and each user's groups besides its primary one.
struct Database {
    std::map<uid_t, HostAccess::User> users;
    // Keyed by user name, not uid, so the groups hook finds a user's extra groups only through the
    // User that the user hook returned.
    std::map<QByteArray, std::vector<gid_t>> listed;
    // Counts calls to the user hook only; the tests compare it to tell a kept verdict from a fresh
    // lookup.
    int lookups = 0;

    HostAccess::Database hooks()
    {
        return HostAccess::Database {
            .user = [this](uid_t uid) -> std::optional<HostAccess::User> {
                ++lookups;
                const auto found = users.find(uid);
                // An unknown uid yields nullopt, which the host is expected to treat as a denial.
                return found == users.end() ? std::nullopt : std::optional(found->second);
            },
            .groups =
                [this](const HostAccess::User &user) {
                    // The primary group always comes first, so membership by primary group needs
                    // no entry in listed.
                    std::vector<gid_t> groups { user.primaryGroup };
                    const auto found = listed.find(user.name);
                    if (found != listed.end())
                        groups.insert(groups.end(), found->second.begin(), found->second.end());
                    return groups;
                },
        };
    }
};

class HostAccessTest : public ::testing::Test {
protected:
    HostAccess access(std::optional<gid_t> group = kGroup)
    {
        // The clock reads the fixture's now on every call, so a test moves time by adding to now.
        return HostAccess(QStringLiteral("keldrix"), group, database.hooks(), [this] { return now; });
    }

    Database database;
    std::chrono::steady_clock::time_point now {};
};

TEST_F(HostAccessTest, AdmitsOnlyUsersTheDatabaseListsInTheGroup)
{
    database.users = {
        { 1001, { "primary", kGroup } },
        { 1002, { "listed", 1002 } },
        { 1003, { "outsider", 1003 } },
    };
    database.listed = { { "listed", { 27, kGroup } }, { "outsider", { 27 } } };
    struct Case {
        const char *name;
        uid_t uid;
        std::optional<gid_t> group;
        bool allowed;
    };
    const Case cases[] = {
        { "root", 0, kGroup, true },
        { "the host's own user", ::geteuid(), kGroup, true },
        { "member by its primary group", 1001, kGroup, true },
        { "member listed in the group", 1002, kGroup, true },
        { "user in other groups only", 1003, kGroup, false },
        { "uid the database does not know", 1004, kGroup, false },
        { "member when the group does not exist", 1001, std::nullopt, false },
        { "root when the group does not exist", 0, std::nullopt, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own HostAccess, so no verdict kept from an earlier case can answer
        // it.
        EXPECT_EQ(access(c.group).allows(c.uid), c.allowed);
    }
}

TEST_F(HostAccessTest, VerdictsAreKeptForTheirLifetimeOnly)
{
    database.users = { { 1001, { "member", kGroup } }, { 1002, { "newcomer", 1002 } } };
    auto host = access();
    EXPECT_TRUE(host.allows(1001));
    EXPECT_FALSE(host.allows(1002));
    EXPECT_FALSE(host.allows(1003));
    const int first = database.lookups;
    // One lookup per uid, including 1003, which the database does not know, so a denial is kept
    // just as an admission is.
    EXPECT_EQ(first, 3);

    // The database changes: within the lifetime the kept verdicts stand, without a lookup.
    database.users.erase(1001);
    database.listed = { { "newcomer", { kGroup } } };
    database.users.emplace(1003, HostAccess::User { "late", kGroup });
    // One millisecond short of the lifetime, so every kept verdict still stands despite the
    // changed database.
    now += HostAccess::verdictLifetime - std::chrono::milliseconds(1);
    for (int round = 0; round < 100; ++round) {
        EXPECT_TRUE(host.allows(1001));
        EXPECT_FALSE(host.allows(1002));
        EXPECT_FALSE(host.allows(1003));
    }
    EXPECT_EQ(database.lookups, first);

    // Once it has passed, each is looked up again.
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(host.allows(1001));
    EXPECT_TRUE(host.allows(1002));
    EXPECT_TRUE(host.allows(1003));
    EXPECT_EQ(database.lookups, first + 3);
}

TEST_F(HostAccessTest, AFullCacheStillAnswersEveryUid)
{
    database.users = { { 7, { "member", kGroup } } };
    auto host = access();
    EXPECT_TRUE(host.allows(7));
    // More distinct unknown uids than the cache can hold, each still denied.
    for (uid_t uid = 100000; uid < 100000 + HostAccess::maxVerdicts + 10; ++uid)
        ASSERT_FALSE(host.allows(uid));
    // Uid 7 is still admitted after the flood, whether its verdict was kept or looked up again.
    EXPECT_TRUE(host.allows(7));
}

} // namespace
