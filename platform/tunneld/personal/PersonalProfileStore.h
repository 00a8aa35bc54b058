#pragma once

#include "platform/hostlink/PersonalProtocol.h"

#include <QString>
#include <map>
#include <optional>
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
class PersonalProfileStore {
public:
    explicit PersonalProfileStore(QString directory, qint64 maxBytes = 64 * 1024);

    /// Creates the directory when missing.
    void open();
    std::optional<personal::PersonalProfile> load(uid_t uid) const;
    /// Throws PlatformError (VPNError::configurationInvalid) for a profile whose file would exceed `maxBytes`.
    void save(uid_t uid, const personal::PersonalProfile &profile);
    void remove(uid_t uid);

    const QString &directory() const { return m_directory; }

private:
    /// What a file was when it was read: any change of these reads it again.
    struct Version {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Version &) const = default;
    };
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
};

} // namespace kx::tunneld
