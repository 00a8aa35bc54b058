/*
 * Decides which uids may use the tunnel host: root, this process's own effective uid, or members
 * of one named group. Group membership comes from a Database of user and group lookups, which the
 * system uses by default, and the times come from an injected clock. Verdicts are cached per uid
 * until they expire. refusal() gives the message for a uid that is turned away.
 */
#include "platform/tunneld/HostAccess.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {

/// Largest buffer a database entry may ask for; a larger one is not believed.
constexpr size_t kMaxEntryBuffer = 1 << 20;

// sysconf returns -1 when the size is indeterminate, and then 16384 bytes is used.
size_t entryBufferSize(int which)
{
    const long suggested = ::sysconf(which);
    return suggested > 0 ? size_t(suggested) : 16384;
}

std::optional<HostAccess::User> systemUser(uid_t uid)
{
    std::vector<char> buffer(entryBufferSize(_SC_GETPW_R_SIZE_MAX));
    for (;;) {
        passwd entry {};
        passwd *found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        // On ERANGE the buffer doubles, for example from 16384 to 32768, until it reaches
        // kMaxEntryBuffer. After that, ERANGE falls through as an error and gives nullopt, just
        // like an unknown uid.
        if (error == ERANGE && buffer.size() < kMaxEntryBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            return std::nullopt;
        return HostAccess::User { .name = QByteArray(found->pw_name), .primaryGroup = found->pw_gid };
    }
}

std::vector<gid_t> systemGroups(const HostAccess::User &user)
{
    int count = 64;
    std::vector<gid_t> groups;
    // The list may grow between the calls; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        groups.resize(size_t(std::max(count, 1)));
        int capacity = int(groups.size());
        // getgrouplist returns -1 when the array is too small and sets capacity to the count it
        // needs. The next round uses the larger of that count and double the current size; for
        // example, 64 slots with 100 needed leads to 128.
        if (::getgrouplist(user.name.constData(), user.primaryGroup, groups.data(), &capacity) >= 0) {
            groups.resize(size_t(capacity));
            return groups;
        }
        count = std::max(capacity, int(groups.size()) * 2);
    }
    // After four rounds that are still too small, only the primary group is returned.
    return { user.primaryGroup };
}

// When the group does not exist, m_groupId stays empty, and allows() then admits only root and the
// effective uid.
std::optional<gid_t> systemGroupId(const QString &name)
{
    std::vector<char> buffer(entryBufferSize(_SC_GETGR_R_SIZE_MAX));
    for (;;) {
        group entry {};
        group *found = nullptr;
        const int error = ::getgrnam_r(name.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxEntryBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            return std::nullopt;
        return found->gr_gid;
    }
}

} // namespace

HostAccess::Database HostAccess::systemDatabase()
{
    return Database { .user = systemUser, .groups = systemGroups };
}

HostAccess::HostAccess(QString groupName)
    : HostAccess(groupName, systemGroupId(groupName), systemDatabase(), [] { return std::chrono::steady_clock::now(); })
{ }

HostAccess::HostAccess(QString groupName, std::optional<gid_t> groupId, Database database, Clock clock)
    : m_groupName(std::move(groupName))
    , m_groupId(groupId)
    , m_database(std::move(database))
    , m_clock(std::move(clock))
{ }

bool HostAccess::allows(uid_t uid)
{
    // Root and the host's own user are never cached and never looked up.
    if (uid == 0 || uid == ::geteuid())
        return true;
    if (!m_groupId)
        return false;
    const auto now = m_clock();
    const auto known = m_verdicts.constFind(uid);
    // An expired verdict is looked up again and overwritten by the insert below.
    if (known != m_verdicts.cend() && now < known->until)
        return known->allowed;
    // Pruning happens only for a uid that is not yet cached, so refreshing a known uid never
    // clears the cache.
    if (known == m_verdicts.cend() && m_verdicts.size() >= maxVerdicts) {
        // Full: the expired go; when none has, all go (each costs one lookup again).
        m_verdicts.removeIf([now](const auto &entry) { return entry.value().until <= now; });
        if (m_verdicts.size() >= maxVerdicts)
            m_verdicts.clear();
    }
    const bool allowed = lookUp(uid);
    m_verdicts.insert(uid, Verdict { .allowed = allowed, .until = now + verdictLifetime });
    return allowed;
}

bool HostAccess::lookUp(uid_t uid) const
{
    // Called only after allows() has checked m_groupId. A uid unknown to the database is refused.
    const auto user = m_database.user(uid);
    if (!user)
        return false;
    const auto groups = m_database.groups(*user);
    return std::find(groups.begin(), groups.end(), *m_groupId) != groups.end();
}

// The group name appears twice, in the explanation and in the suggested usermod command.
QString HostAccess::refusal() const
{
    return QStringLiteral("the tunnel host serves only root and members of the group \"%1\"; "
                          "ask an administrator to add you (usermod -aG %1 USER) and log in again")
        .arg(m_groupName);
}

} // namespace kx::tunneld
