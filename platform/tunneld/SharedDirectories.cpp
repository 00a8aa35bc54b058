/*
 * Creates or repairs two levels of folders under a base path: one for the application, owned by
 * the host's effective user, and inside it one for each user ID, owned by that user. Every step
 * below the resolved base works on open directory descriptors with no-follow lookups, so a link
 * planted there is never followed. An entry that is not a directory owned by the expected user and
 * closed to writing by group and others is renamed aside. The folder is then created, checked
 * again through its descriptor, and given its owner and mode.
 */
#include "platform/tunneld/SharedDirectories.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {

[[noreturn]] void failFolder(const QString &what)
{
    // Reads errno, so callers must reach it straight after the call that failed.
    throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

/// Moves `name` in `parent` aside, so a fresh folder can take its place.
void moveAside(int parent, const QByteArray &name)
{
    // A random 64-bit suffix in hex makes the aside name unlikely to clash with an existing entry.
    const QByteArray aside = name + ".untrusted-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    qCWarning(lcTunneld).noquote() << "moving aside" << name << "as" << aside << ": not a folder the host made";
    if (::renameat(parent, name.constData(), parent, aside.constData()) != 0)
        failFolder(QStringLiteral("cannot move aside ") + QString::fromLocal8Bit(name));
}

/// The folder `name` in `parent`, owned by `uid`:`gid` with exactly `mode`;
/// anything else found there is moved aside first.
int ensureFolder(int parent, const QByteArray &name, uid_t uid, gid_t gid, mode_t mode)
{
    struct stat info { };
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // The group is not checked here; fchown below corrects the group of an otherwise fitting
        // folder.
        const bool ours = S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        if (!ours)
            moveAside(parent, name);
    } else if (errno != ENOENT) {
        failFolder(QStringLiteral("cannot inspect ") + QString::fromLocal8Bit(name));
    }
    // Created private; the fchmod below then sets the exact mode.
    const bool created = ::mkdirat(parent, name.constData(), 0700) == 0;
    if (!created && errno != EEXIST)
        failFolder(QStringLiteral("cannot create ") + QString::fromLocal8Bit(name));
    // O_NOFOLLOW refuses a link swapped in after the mkdirat.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failFolder(QStringLiteral("cannot open ") + QString::fromLocal8Bit(name));
    Descriptor folder(fd);
    if (::fstat(fd, &info) != 0)
        failFolder(QStringLiteral("cannot inspect ") + QString::fromLocal8Bit(name));
    // A folder that already existed must be owned by the user; a folder just created belongs to
    // the host and is handed over below.
    if (!S_ISDIR(info.st_mode) || (!created && info.st_uid != uid)) {
        // Somebody put a folder there between the look and the creation.
        errno = EEXIST;
        failFolder(QStringLiteral("raced for ") + QString::fromLocal8Bit(name));
    }
    if ((info.st_uid != uid || info.st_gid != gid) && ::fchown(fd, uid, gid) != 0)
        failFolder(QStringLiteral("cannot hand over ") + QString::fromLocal8Bit(name));
    // Compares all permission bits, set-ID and sticky included, so the mode ends exact even where
    // a umask narrowed the creation mode.
    if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        failFolder(QStringLiteral("cannot set the mode of ") + QString::fromLocal8Bit(name));
    // The Descriptor closes fd on return, so the caller gets its own copy; the result is -1 if dup
    // fails.
    return ::dup(fd);
}

} // namespace

SharedDirectories::SharedDirectories(QString base)
    : m_base(std::move(base))
{ }

QString SharedDirectories::prepare(const QString &name, uid_t uid, gid_t gid) const
{
    char resolved[PATH_MAX];
    // The base is resolved once, so links in the base path itself are followed, but nothing below
    // it is.
    if (!::realpath(QFile::encodeName(m_base).constData(), resolved))
        failFolder(QStringLiteral("no shared base folder ") + m_base);
    Descriptor base(::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0)
        failFolder(QStringLiteral("cannot open ") + QString::fromLocal8Bit(resolved));
    const uid_t host = ::geteuid();
    // 0711 lets each user reach their own folder without listing the others.
    Descriptor application(ensureFolder(base.get(), QFile::encodeName(name), host, ::getegid(), 0711));
    if (application.get() < 0)
        failFolder(QStringLiteral("cannot open the application's shared folder"));
    const QByteArray user = QByteArray::number(uid);
    Descriptor own(ensureFolder(application.get(), user, uid, gid, 0700));
    // Built from the resolved base, so the path names the folders checked above.
    return QFile::decodeName(resolved) + QLatin1Char('/') + name + QLatin1Char('/') + QString::fromLatin1(user);
}

} // namespace kx::tunneld
