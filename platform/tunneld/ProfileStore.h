#pragma once

#include "platform/tunneld/StoredProfile.h"

#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace kx::tunneld {

/// The host's profiles on disk: one file "<identifier>.json" per profile in a
/// directory only root can enter (0700), each file 0600, written to a
/// temporary file and renamed so a crash never leaves half a profile.
/// Failures are PlatformError VPNError::configurationReadWriteFailed.
class ProfileStore {
public:
    explicit ProfileStore(QString directory);

    /// Creates the directory when missing and reads every profile file. A
    /// file that cannot be read is skipped with a warning, never fatal.
    void open();

    QList<StoredProfile> all() const;
    std::optional<StoredProfile> find(const QString &identifier) const;

    /// Writes the profile (new or changed); the sequence of a new one is assigned here.
    StoredProfile save(StoredProfile profile);
    void remove(const QString &identifier);

    /// A profile identifier is a UUID text; anything else never names a file.
    static bool isValidIdentifier(const QString &identifier);

    const QString &directory() const { return m_directory; }

private:
    QString pathFor(const QString &identifier) const;

    QString m_directory;
    std::map<QString, StoredProfile> m_profiles;
    qint64 m_nextSequence = 1;
};

} // namespace kx::tunneld
