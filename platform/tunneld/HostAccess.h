#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace kx::tunneld {

/// Who may use the tunnel host: root, the user the host runs as, and members
/// of one group. Membership counts the caller's own group (from its peer
/// credentials) and every group the system lists for its user.
class HostAccess {
public:
    /// `groupName` may name no existing group; then only root and the host's user are let in.
    explicit HostAccess(QString groupName);

    const QString &groupName() const { return m_groupName; }
    /// The group's id, when it exists.
    std::optional<gid_t> groupId() const { return m_groupId; }

    bool allows(uid_t uid, gid_t gid) const;

    /// The refusal an outsider gets.
    QString refusal() const;

private:
    QString m_groupName;
    std::optional<gid_t> m_groupId;
};

} // namespace kx::tunneld
