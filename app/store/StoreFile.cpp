/*
 * Handles the store's SQLite file at the file-system level. prepare() creates the store's folder
 * and an empty file with owner-only modes, or narrows ones already there, before SQLite opens
 * them. identity() reports the device and inode now at the path. keepAside() renames a damaged
 * file and its -wal and -shm companions to an unused name. All three work on the one path given at
 * construction and throw StoreError with the system's errno text.
 */
#include "app/store/StoreFile.h"

#include "app/store/StoreError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
const char *const walSuffixes[] = { "-wal", "-shm" };

// Reads errno at the moment it is called, so it is built straight after the failing system call,
// before anything else can change errno.
QString systemError(const QString &what, const QString &path)
{
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Narrows what an earlier version made too open: only a folder or file of this user, of the kind expected.
void narrow(const QByteArray &path, mode_t type, mode_t wanted)
{
    struct stat info { };
    // lstat looks at a link itself, so a symlink at the path fails the type check and chmod never
    // follows it. A missing path or another user's is left alone. Masking with 07777 also catches
    // setuid, setgid and sticky bits, so a folder at 0755 or 02700 both become 0700.
    if (::lstat(path.constData(), &info) == 0 && (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) != wanted)
        ::chmod(path.constData(), wanted);
}

} // namespace

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{ }

void StoreFile::prepare() const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        throw StoreError(QStringLiteral("cannot create the folder ") + parent);
    // EEXIST means the folder is already there; it is narrowed below instead of being recreated.
    if (::mkdir(folderName.constData(), folderMode) != 0 && errno != EEXIST)
        throw StoreError(systemError(QStringLiteral("cannot create the folder"), folder));
    narrow(folderName, S_IFDIR, folderMode);

    const QByteArray fileName = QFile::encodeName(m_path);
    // O_EXCL makes creation and mode one step: a new file is born 0600, and a path already taken,
    // even by a symlink, fails with EEXIST instead of being opened.
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd >= 0) {
        ::close(fd);
        // A file just created has no WAL companions yet, so there is nothing more to narrow.
        return;
    }
    if (errno != EEXIST)
        throw StoreError(systemError(QStringLiteral("cannot create"), m_path));
    narrow(fileName, S_IFREG, fileMode);
    for (const char *suffix : walSuffixes)
        narrow(fileName + suffix, S_IFREG, fileMode);
}

std::optional<StoreFile::Identity> StoreFile::identity() const
{
    struct stat info { };
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return std::nullopt;
    return Identity { .device = info.st_dev, .inode = info.st_ino };
}

QString StoreFile::keepAside() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(m_path);
    // Tries "<path>.damaged-<stamp>", then the same name with "-1" up to "-999" appended. The
    // stamp has one-second resolution, so several keeps within one second need the numbered forms.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString kept = m_path + QStringLiteral(".damaged-") + stamp;
        if (attempt > 0)
            kept += QLatin1Char('-') + QString::number(attempt);
        const QByteArray to = QFile::encodeName(kept);
        // A kept copy's WAL file belongs to it: a name any part of which is taken is passed over.
        bool taken = false;
        for (const char *suffix : walSuffixes)
            taken = taken || ::access((to + suffix).constData(), F_OK) == 0;
        if (taken)
            continue;
        // No replace: an earlier kept copy is never overwritten, even by a rename racing this one.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            throw StoreError(systemError(QStringLiteral("cannot keep aside"), m_path));
        }
        for (const char *suffix : walSuffixes)
            ::renameat2(AT_FDCWD, (from + suffix).constData(), AT_FDCWD, (to + suffix).constData(), RENAME_NOREPLACE);
        return kept;
    }
    throw StoreError(QStringLiteral("no free name to keep aside ") + m_path);
}

} // namespace kx
