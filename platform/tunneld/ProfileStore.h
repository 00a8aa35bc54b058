#pragma once

#include "platform/tunneld/HostBounds.h"
#include "platform/tunneld/StoredProfile.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace kx::tunneld {

/// A profile file that could not be read back (too large, too deeply nested,
/// not a profile). It stays listed for its owner until removed.
struct DamagedProfile {
    QString identifier;
    /// The file's owner: profile files belong to the user who saved them.
    uid_t ownerUid = 0;
    QString reason;
};

/// The host's profiles on disk: one file "<identifier>.json" per profile in a
/// directory only root can enter (0700), each file 0600 and owned by the
/// profile's user (who still cannot reach it), written compactly to a
/// temporary file and renamed so a crash never leaves half a profile.
/// Failures are PlatformError VPNError::configurationReadWriteFailed.
class ProfileStore {
public:
    /// Deepest nesting of objects and arrays in a profile record.
    static constexpr int maxDepth = 32;

    /// Keeps records of at most `bounds.maxProfileBytes` of compact JSON.
    explicit ProfileStore(QString directory, const HostBounds &bounds = {});

    /// Creates the directory when missing and reads every profile file. A
    /// file that cannot be read is kept as damaged with a warning, never fatal.
    void open();

    QList<StoredProfile> all() const;
    std::optional<StoredProfile> find(const QString &identifier) const;
    QList<DamagedProfile> damaged() const;
    std::optional<DamagedProfile> findDamaged(const QString &identifier) const;
    /// Profiles and damaged files of `uid`.
    int countOf(uid_t uid) const;

    /// Writes the profile (new or changed); the sequence of a new one is
    /// assigned here. Throws HostError::limitExceeded for a record over the limits.
    StoredProfile save(StoredProfile profile);
    /// Removes a profile or a damaged file.
    void remove(const QString &identifier);

    /// Nesting depth of a JSON value (a scalar is 0, an empty object 1).
    static int depthOf(const QJsonValue &value);

    /// A profile identifier is a UUID text; anything else never names a file.
    static bool isValidIdentifier(const QString &identifier);

    const QString &directory() const { return m_directory; }

private:
    QString pathFor(const QString &identifier) const;

    QString m_directory;
    qint64 m_maxProfileBytes;
    std::map<QString, StoredProfile> m_profiles;
    std::map<QString, DamagedProfile> m_damaged;
    qint64 m_nextSequence = 1;
};

} // namespace kx::tunneld
