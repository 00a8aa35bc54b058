#pragma once

#include "platform/hostlink/PersonalProtocol.h"

#include <QString>
#include <optional>
#include <sys/types.h>

namespace kx::tunneld {

/// The personal-VPN configurations on disk: one file "<uid>.json" per user in
/// a directory only root can enter (0700), each file 0600, replaced by rename.
/// The password never reaches these files; the profile holds only the
/// application's keychain reference. Failures are PlatformError
/// VPNError::configurationReadWriteFailed.
class PersonalProfileStore {
public:
    explicit PersonalProfileStore(QString directory);

    /// Creates the directory when missing.
    void open();
    std::optional<personal::PersonalProfile> load(uid_t uid) const;
    void save(uid_t uid, const personal::PersonalProfile &profile);
    void remove(uid_t uid);

    const QString &directory() const { return m_directory; }

private:
    QString pathFor(uid_t uid) const;
    QString m_directory;
};

} // namespace kx::tunneld
