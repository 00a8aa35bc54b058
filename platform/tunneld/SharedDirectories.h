#pragma once

#include <QString>
#include <sys/types.h>

namespace kx::tunneld {

/// The folders in which an application and its extension share their small
/// files: "<base>/<name>/" belongs to root (0711) and holds one folder per
/// user, "<base>/<name>/<uid>/" (0700, the user's). Whatever stands in the way
/// (a folder another user made first, an older layout others may write in, a
/// link) is moved aside under a name of its own, never used.
/// Failures are PlatformError VPNError::configurationReadWriteFailed.
class SharedDirectories {
public:
    explicit SharedDirectories(QString base);

    /// Makes (or repairs) the user's folder for the application `name` and returns its path.
    QString prepare(const QString &name, uid_t uid, gid_t gid) const;

    static inline const QString defaultBase = QStringLiteral("/var/tmp");

private:
    QString m_base;
};

} // namespace kx::tunneld
