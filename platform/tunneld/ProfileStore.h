#pragma once

#include "platform/tunneld/HostBounds.h"
#include "platform/tunneld/StoredProfile.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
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

    /// A save checked and reserved, whose file is still to be written.
    struct PendingSave {
        /// The record as it will be kept, its identifier and sequence assigned.
        StoredProfile stored;
        /// Writes the file. It touches nothing of the store, so it runs on the
        /// host's writer thread. Throws PlatformError.
        std::function<void()> write;
    };
    /// Checks a save (new or changed) and reserves it: a new profile gets its
    /// identifier and sequence here, and until commit() or drop() its
    /// identifier counts as taken by its owner (reserved()) and towards the
    /// owner's count. Throws HostError::limitExceeded for a record over the
    /// limits and HostError::badRequest for a malformed identifier.
    PendingSave prepare(StoredProfile profile);
    /// The file of a prepared save is written: the store keeps the record.
    void commit(const StoredProfile &stored);
    /// The file of a prepared save could not be written: its reservation ends.
    void drop(const StoredProfile &stored);
    /// A profile of this identifier whose save is being written, new ones too:
    /// its owner and sequence.
    std::optional<StoredProfile> reserved(const QString &identifier) const;

    /// The removal of a profile's or a damaged file's file, to run on the
    /// host's writer thread; forget() it once it returned. Throws PlatformError.
    std::function<void()> removal(const QString &identifier) const;
    /// The file is gone: the store forgets the profile or damaged file.
    void forget(const QString &identifier);

    /// prepare(), the write and commit() at once, on the caller's thread.
    StoredProfile save(StoredProfile profile);
    /// removal() and forget() at once, on the caller's thread.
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
    /// Identifiers with saves being written: their owner and sequence, and how many.
    struct Reservation {
        StoredProfile stored;
        int writes = 0;
    };
    std::map<QString, Reservation> m_reserved;
    qint64 m_nextSequence = 1;
};

} // namespace kx::tunneld
