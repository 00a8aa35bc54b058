#include "platform/tunneld/HostAccess.h"

#include <QByteArray>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kx::tunneld {

HostAccess::HostAccess(QString groupName)
    : m_groupName(std::move(groupName))
{
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    if (::getgrnam_r(m_groupName.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        m_groupId = found->gr_gid;
}

bool HostAccess::allows(uid_t uid, gid_t gid) const
{
    if (uid == 0 || uid == ::geteuid())
        return true;
    if (!m_groupId)
        return false;
    if (gid == *m_groupId)
        return true;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[size_t(i)] == *m_groupId)
            return true;
    return false;
}

QString HostAccess::refusal() const
{
    return QStringLiteral("the tunnel host serves only root and members of the group \"%1\"; "
                          "ask an administrator to add you (usermod -aG %1 USER) and log in again")
        .arg(m_groupName);
}

} // namespace kx::tunneld
