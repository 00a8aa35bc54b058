#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace kx::tunneld {

/// Who may use the tunnel host: root, the user the host runs as, and users
/// the system's user database lists in one group (as their primary group or
/// in the group's members). What a peer presents besides its uid (its group,
/// its supplementary groups) admits nobody: a member can run processes under
/// made-up uids that carry the group. Each verdict is kept for a short while,
/// so a caller that connects over and over costs one lookup per while;
/// membership changes reach new connections within that while and never
/// close open ones.
class HostAccess {
public:
    /// What the user database says of one uid.
    struct User {
        QByteArray name;
        gid_t primaryGroup = 0;
    };
    /// The user database, replaceable in tests.
    struct Database {
        std::function<std::optional<User>(uid_t)> user;
        /// Every group of a user, its primary one included.
        std::function<std::vector<gid_t>(const User &)> groups;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// How long a verdict is kept, and how many are kept at most.
    static constexpr std::chrono::seconds verdictLifetime { 10 };
    static constexpr int maxVerdicts = 65536;

    /// `groupName` may name no existing group; then only root and the host's user are let in.
    explicit HostAccess(QString groupName);
    /// The same with the group's id given and the database and clock of the caller's choosing.
    HostAccess(QString groupName, std::optional<gid_t> groupId, Database database, Clock clock);

    const QString &groupName() const { return m_groupName; }
    /// The group's id, when it exists.
    std::optional<gid_t> groupId() const { return m_groupId; }

    bool allows(uid_t uid);

    /// The refusal an outsider gets.
    QString refusal() const;

    /// The system's user database (getpwuid_r and getgrouplist).
    static Database systemDatabase();

private:
    struct Verdict {
        bool allowed = false;
        std::chrono::steady_clock::time_point until;
    };
    bool lookUp(uid_t uid) const;

    QString m_groupName;
    std::optional<gid_t> m_groupId;
    Database m_database;
    Clock m_clock;
    QHash<uid_t, Verdict> m_verdicts;
};

} // namespace kx::tunneld
