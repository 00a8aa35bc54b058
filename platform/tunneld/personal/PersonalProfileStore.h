#pragma once

#include "platform/hostlink/PersonalProtocol.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/types.h>

namespace kx::tunneld {

/// The personal-VPN configurations on disk: one file "<uid>.json" per user in
/// a directory only root can enter (0700), each file 0600, replaced by rename.
/// The password never reaches these files; the profile holds only the
/// application's keychain reference. Failures are PlatformError
/// VPNError::configurationReadWriteFailed.
///
/// Each file is read once and kept in memory until it changes on disk (its
/// inode, size or times), so that status requests and events cost no read; a
/// file larger than `maxBytes` is never read and counts as damaged.
///
/// The files are written on the host's writer thread: saving() and removing()
/// hand out the part that touches the disk, and saved() and removed() take
/// its outcome on the event loop.
class PersonalProfileStore {
public:
    /// What a file was when it was read or written: any change of these reads it again.
    struct Version {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Version &) const = default;
    };

    explicit PersonalProfileStore(QString directory, qint64 maxBytes = 64 * 1024);

    /// Creates the directory when missing.
    void open();
    /// Nothing while a removal of the user's file is queued.
    std::optional<personal::PersonalProfile> load(uid_t uid) const;

    /// The write of the user's file, to run on the writer thread: it touches
    /// nothing of the store and returns the version it wrote. Throws
    /// PlatformError (VPNError::configurationInvalid) for a profile whose file
    /// would exceed `maxBytes`; the write throws PlatformError.
    std::function<Version()> saving(uid_t uid, const personal::PersonalProfile &profile);
    /// The write returned `version`: the store keeps `profile` as that file's.
    void saved(uid_t uid, const personal::PersonalProfile &profile, const Version &version);
    /// The removal of the user's file, to run on the writer thread; from now
    /// until removed(), load() finds nothing for the user. Nothing to run when
    /// the last write queued for the user is a removal already.
    std::function<void()> removing(uid_t uid);
    /// The removal returned (or failed).
    void removed(uid_t uid);

    /// saving(), its write and saved() at once, on the caller's thread.
    void save(uid_t uid, const personal::PersonalProfile &profile);
    /// removing(), its removal and removed() at once, on the caller's thread.
    void remove(uid_t uid);

    const QString &directory() const { return m_directory; }

private:
    struct Entry {
        Version version;
        std::optional<personal::PersonalProfile> profile;
        /// The file is damaged (or too large): load() throws this.
        std::optional<PlatformError> damage;
    };

    QString pathFor(uid_t uid) const;
    Entry read(uid_t uid) const;

    QString m_directory;
    qint64 m_maxBytes;
    mutable std::map<uid_t, Entry> m_cache;
    /// Users with removals queued, and how many.
    std::map<uid_t, int> m_removals;
    /// Users whose last write queued is a removal.
    std::set<uid_t> m_lastQueuedIsRemoval;
};

} // namespace kx::tunneld
