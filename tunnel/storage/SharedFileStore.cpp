/*
 * Reads, replaces and removes small files in one user's folder under a base directory, reaching
 * every level through open descriptors and openat so no path is looked up twice. Each public call
 * first builds an Identity, which in a root process with a non-root owner switches the file-system
 * uid and gid to the owner until the call returns. It then calls openDirectory with the uid that
 * folders and files must belong to. openDirectory checks owner and mode at each level and hands
 * back a raw descriptor that the caller wraps again. Every failure throws SharedFileError, with
 * the saved errno or with 0 for a refused owner or type.
 */
#include "tunnel/storage/SharedFileStore.h"

#include "tunnel/storage/SealedBox.h"
#include "tunnel/storage/SharedFileError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx {

namespace {

// Owns one descriptor and closes it on destruction; -1 means none, and a moved-from wrapper holds
// -1.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    { }
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    // Swapping hands the old descriptor to `other`, which closes it when destroyed; in
    // openDirectory the base descriptor ends up in `shared` and closes at the end of that block.
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Gives up ownership without closing, so the descriptor outlives this wrapper.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Appends the system's text for the error number, as in "cannot remove x: Permission denied", and
// keeps the number.
[[noreturn]] void fail(const std::string &what, int errorNumber)
{
    throw SharedFileError(what + ": " + std::strerror(errorNumber), errorNumber);
}

// For refusals that are not system failures, so the error number stays 0.
[[noreturn]] void refuse(const std::string &what)
{
    throw SharedFileError(what);
}

/// Opens the folder `name` in `parent` without following a link, making it
/// first when it is missing (where the caller may); -1 with errno on failure.
int openOrMake(int parent, const QByteArray &name, mode_t mode, int access)
{
    // The flags ask the kernel not to follow a final link and to accept only a folder.
    const int flags = access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(parent, name.constData(), flags);
    // Only a missing entry is made; any other failure goes back to the caller with its errno.
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // EEXIST is accepted because another process may make the folder between the open and mkdirat;
    // the second open then checks whatever is there. The mode is still reduced by the umask.
    if (::mkdirat(parent, name.constData(), mode) != 0 && errno != EEXIST)
        return -1;
    return ::openat(parent, name.constData(), flags);
}

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

// Takes on the owner's file-system identity for the life of one operation when
// running as root, so the kernel checks every path step as it would for the
// owner, and new files and directories belong to the owner.
class SharedFileStore::Identity {
public:
    explicit Identity(const std::optional<FileOwner> &owner)
    {
        m_expectedUid = ::geteuid();
        // Not root, or no owner: nothing switches and files must belong to the effective uid, e.g.
        // 1000 for a process running as 1000.
        if (!owner || m_expectedUid != 0)
            return;
        m_expectedUid = owner->uid;
        // A root owner needs no switch, so the expected uid is 0 and the process keeps its own
        // identity.
        if (owner->uid == 0)
            return;
        // The previous ids come from the return values so restore can put them back.
        m_previousGid = gid_t(::setfsgid(owner->gid));
        m_previousUid = uid_t(::setfsuid(owner->uid));
        m_switched = true;
        // setfsuid reports no failure; asking with an invalid id returns the current one.
        if (uid_t(::setfsuid(uid_t(-1))) != owner->uid || gid_t(::setfsgid(gid_t(-1))) != owner->gid) {
            restore();
            refuse("cannot take on the file owner's identity");
        }
    }
    ~Identity() { restore(); }
    Identity(const Identity &) = delete;
    Identity &operator=(const Identity &) = delete;

    uid_t expectedUid() const { return m_expectedUid; }

private:
    // The exchange makes every call after the first do nothing.
    void restore()
    {
        if (!std::exchange(m_switched, false))
            return;
        ::setfsuid(m_previousUid);
        ::setfsgid(m_previousGid);
    }

    // The uid the user's folder and every file must belong to.
    uid_t m_expectedUid = 0;
    uid_t m_previousUid = 0;
    gid_t m_previousGid = 0;
    bool m_switched = false;
};

SharedFileStore::SharedFileStore(QString baseDirectory, QString name, std::optional<FileOwner> owner)
    : m_baseDirectory(std::move(baseDirectory))
    , m_name(std::move(name))
    , m_owner(owner)
{ }

// Called only with an Identity in place, so after a switch the kernel checks each open and mkdirat
// as the owner. The caller must close the returned descriptor.
int SharedFileStore::openDirectory(uid_t expectedUid) const
{
    // A name such as "a/b", "." or ".." would not be one level under the base, so it is refused
    // before anything is opened.
    if (m_name.contains(QLatin1Char('/')) || m_name == QLatin1String(".") || m_name == QLatin1String(".."))
        refuse("shared directory name is not a single path component");
    // An empty base means the root folder.
    const QByteArray base = QFile::encodeName(m_baseDirectory.isEmpty() ? QStringLiteral("/") : m_baseDirectory);
    FileDescriptor parent(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        fail("cannot open " + base.toStdString(), errno);

    if (!m_name.isEmpty()) {
        // The application's folder holds one folder per user and belongs to
        // root (the tunnel host makes it); a folder another user made first,
        // or one others may write in, is never used.
        // Others may pass through root's folder but not list it: opened for its path only.
        FileDescriptor shared(openOrMake(parent.get(), QFile::encodeName(m_name), 0711, O_PATH));
        if (shared.get() < 0)
            fail("cannot open the shared directory", errno);
        struct stat info { };
        if (::fstat(shared.get(), &info) != 0)
            fail("cannot inspect the shared directory", errno);
        // The shared folder must belong to root or to the effective uid and must not be writable
        // by group or others: mode 0733 is refused, 0711 or 0755 accepted.
        if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            refuse("the shared directory belongs to someone else");
        parent = std::move(shared);
    }

    // The user's folder is named by the decimal uid, e.g. "1000", and made with mode 0700 when
    // missing.
    FileDescriptor directory(openOrMake(parent.get(), QByteArray::number(expectedUid), 0700, O_RDONLY));
    if (directory.get() < 0)
        fail("cannot open the user's shared directory", errno);
    struct stat info { };
    if (::fstat(directory.get(), &info) != 0)
        fail("cannot inspect the user's shared directory", errno);
    if (!S_ISDIR(info.st_mode))
        refuse("the shared directory is not a directory");
    if (info.st_uid != expectedUid)
        refuse("the user's shared directory belongs to someone else");
    // Any group or other bit is cleared: a folder found with mode 0755 becomes 0700.
    if ((info.st_mode & 077) != 0 && ::fchmod(directory.get(), 0700) != 0)
        fail("cannot restrict the shared directory", errno);
    return directory.release();
}

QByteArray SharedFileStore::read(const QString &fileName) const
{
    Identity identity(m_owner);
    // `identity` is declared first, so it is destroyed last and the ids stay switched while every
    // descriptor below is used.
    FileDescriptor directory(openDirectory(identity.expectedUid()));
    const QByteArray name = QFile::encodeName(fileName);
    // O_NONBLOCK keeps the open from waiting on a pipe before the regular-file check refuses it.
    FileDescriptor file(
        ::openat(directory.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        fail("cannot open " + text(fileName), errno);
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        fail("cannot inspect " + text(fileName), errno);
    if (!S_ISREG(info.st_mode))
        refuse(text(fileName) + " is not a regular file");
    if (info.st_uid != identity.expectedUid())
        refuse(text(fileName) + " belongs to someone else");
    // maxFileSize is 1 << 20, 1048576 bytes; a file of 1048577 bytes is refused here without
    // reading.
    if (info.st_size > maxFileSize)
        refuse(text(fileName) + " is too large");

    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read " + text(fileName), errno);
        }
        if (count == 0)
            break;
        content.append(buffer, count);
        // Checked again while reading because the file can grow after fstat.
        if (content.size() > maxFileSize)
            refuse(text(fileName) + " is too large");
    }
    return content;
}

void SharedFileStore::write(const QString &fileName, const QByteArray &content) const
{
    Identity identity(m_owner);
    FileDescriptor directory(openDirectory(identity.expectedUid()));
    const QByteArray name = QFile::encodeName(fileName);
    // The temporary name is the file name between a leading dot and 16 hex digits from 8 random
    // bytes, in the same folder so the rename stays within one file system.
    const QByteArray temporary = "." + name + "." + SealedBox::randomBytes(8).toHex();

    // O_EXCL makes the create fail if the name exists, so the data never goes into a file someone
    // else placed there.
    FileDescriptor file(
        ::openat(directory.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        fail("cannot create " + text(fileName), errno);
    // Called only after errno is saved, because unlinkat may change it.
    auto discard = [&] { ::unlinkat(directory.get(), temporary.constData(), 0); };

    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(file.get(), content.constData() + written, size_t(content.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            discard();
            fail("cannot write " + text(fileName), error);
        }
        // After a short write the loop continues from where it stopped.
        written += count;
    }
    // The mode is set explicitly so a permissive umask cannot widen it; the
    // data reaches the disk before the rename makes it the file.
    if (::fchmod(file.get(), 0600) != 0 || ::fsync(file.get()) != 0) {
        const int error = errno;
        discard();
        fail("cannot finish " + text(fileName), error);
    }
    // The rename replaces the old file in one step, so a reader sees either the old or the new
    // content; on failure the temporary file is removed and the old file stays.
    if (::renameat(directory.get(), temporary.constData(), directory.get(), name.constData()) != 0) {
        const int error = errno;
        discard();
        fail("cannot replace " + text(fileName), error);
    }
}

void SharedFileStore::remove(const QString &fileName) const
{
    Identity identity(m_owner);
    FileDescriptor directory(openDirectory(identity.expectedUid()));
    const QByteArray name = QFile::encodeName(fileName);
    // Flag 0 removes a non-folder entry; a link is removed itself, not its target, and a missing
    // file throws with ENOENT.
    if (::unlinkat(directory.get(), name.constData(), 0) != 0)
        fail("cannot remove " + text(fileName), errno);
}

} // namespace kx
