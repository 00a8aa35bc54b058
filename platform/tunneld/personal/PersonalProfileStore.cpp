/*
 * Keeps one JSON profile file per user in one directory, and caches each parsed file against a
 * Version taken from lstat, so a load reads the file again only when its device, inode, size or
 * times change. Writes and removals come in two halves. saving() and removing() build closures
 * that touch only the disk, and saved() and removed() record their outcome in the cache. save()
 * and remove() run both halves at once. m_removals counts queued removals; while any is queued,
 * load() reports nothing. m_lastQueuedIsRemoval lets a repeated removal be skipped until a save is
 * queued.
 */
#include "platform/tunneld/personal/PersonalProfileStore.h"

#include "platform/tunneld/ProfileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {

[[noreturn]] void failStore(const QString &what)
{
    throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed, what);
}

PlatformError damaged()
{
    return PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
        QStringLiteral("the personal VPN configuration is damaged"));
}

qint64 nanoseconds(const timespec &time)
{
    // For example, 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

PersonalProfileStore::Version versionOf(const struct stat &info)
{
    return { info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim) };
}

} // namespace

PersonalProfileStore::PersonalProfileStore(QString directory, qint64 maxBytes)
    : m_directory(std::move(directory))
    , m_maxBytes(maxBytes)
{ }

QString PersonalProfileStore::pathFor(uid_t uid) const
{
    return m_directory + QStringLiteral("/%1.json").arg(uid);
}

void PersonalProfileStore::open()
{
    if (!QDir().mkpath(m_directory))
        failStore(QStringLiteral("cannot create ") + m_directory);
    // An existing directory keeps the mode it already has, so the mode is set again on every open.
    if (::chmod(QFile::encodeName(m_directory).constData(), 0700) != 0)
        failStore(QStringLiteral("cannot restrict ") + m_directory);
}

std::optional<personal::PersonalProfile> PersonalProfileStore::load(uid_t uid) const
{
    // Removed already for its user, though the file may still wait for the writer.
    if (m_removals.count(uid))
        return std::nullopt;
    struct stat info { };
    // lstat does not follow a symlink; read() then fails at its O_NOFOLLOW open instead of reading
    // the link's target.
    if (::lstat(QFile::encodeName(pathFor(uid)).constData(), &info) != 0) {
        if (errno != ENOENT)
            failStore(QStringLiteral("cannot read the personal VPN configuration"));
        // A missing file drops any stale entry, so a recreated file is parsed afresh.
        m_cache.erase(uid);
        return std::nullopt;
    }
    const Version version = versionOf(info);
    auto it = m_cache.find(uid);
    if (it == m_cache.end() || !(it->second.version == version)) {
        // emplace does not replace an existing key, hence the erase. If read() throws, no entry is
        // left, and the next load tries again.
        m_cache.erase(uid);
        it = m_cache.emplace(uid, read(uid)).first;
    }
    // Damage is cached like a profile, so the same error is thrown each time without a reread
    // until the file changes.
    if (it->second.damage)
        throw *it->second.damage;
    return it->second.profile;
}

PersonalProfileStore::Entry PersonalProfileStore::read(uid_t uid) const
{
    Entry entry;
    const int fd = ::open(QFile::encodeName(pathFor(uid)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failStore(QStringLiteral("cannot read the personal VPN configuration"));
    QFile file;
    struct stat info { };
    // fstat on the opened descriptor, so the version describes the file actually read, not the one
    // lstat saw. Once QFile opens it, QFile owns and closes the descriptor.
    if (::fstat(fd, &info) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failStore(QStringLiteral("cannot read the personal VPN configuration"));
    }
    // The version of what is read: a change after this reads the file again.
    entry.version = versionOf(info);
    if (!S_ISREG(info.st_mode) || info.st_size > m_maxBytes) {
        entry.damage = damaged();
        return entry;
    }
    // One byte past the bound catches a file that grew after fstat. With maxBytes 65536, reading
    // 65537 bytes marks the file damaged.
    const QByteArray content = file.read(m_maxBytes + 1);
    QJsonParseError error {};
    const auto document = QJsonDocument::fromJson(content, &error);
    if (content.size() > m_maxBytes || error.error != QJsonParseError::NoError || !document.isObject()) {
        entry.damage = damaged();
        return entry;
    }
    try {
        // Any validation error from fromJson is reported as the same damage error.
        entry.profile = personal::PersonalProfile::fromJson(document.object());
    } catch (const PlatformError &) {
        entry.damage = damaged();
    }
    return entry;
}

std::function<PersonalProfileStore::Version()> PersonalProfileStore::saving(
    uid_t uid, const personal::PersonalProfile &profile)
{
    QByteArray content = QJsonDocument(profile.toJson()).toJson(QJsonDocument::Compact);
    if (content.size() > m_maxBytes)
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid,
            QStringLiteral("the personal VPN configuration is larger than %1 bytes").arg(m_maxBytes));
    // After a save is queued, a later removal is no longer redundant and must be queued again.
    m_lastQueuedIsRemoval.erase(uid);
    // The closure holds its own copies of path, directory and content, so it can run on another
    // thread without the store.
    return [path = pathFor(uid), directory = QFile::encodeName(m_directory), content = std::move(content)] {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            failStore(QStringLiteral("cannot write the personal VPN configuration"));
        file.write(content);
        if (!file.commit())
            failStore(QStringLiteral("cannot write the personal VPN configuration"));
        ProfileWriter::syncDirectory(directory);
        // The directory is closed to others already; the file is too.
        const QByteArray name = QFile::encodeName(path);
        ::chmod(name.constData(), 0600);
        // What was written, so that it is not read again; a version no file has when that cannot be told.
        struct stat info { };
        return ::lstat(name.constData(), &info) == 0 ? versionOf(info) : Version {};
    };
}

void PersonalProfileStore::saved(uid_t uid, const personal::PersonalProfile &profile, const Version &version)
{
    // With the written version stored, the next load sees a matching version and skips parsing.
    m_cache[uid] = Entry { version, profile, std::nullopt };
}

std::function<void()> PersonalProfileStore::removing(uid_t uid)
{
    // Queued behind the removal queued last, another would remove nothing more.
    if (m_lastQueuedIsRemoval.count(uid))
        return {};
    m_lastQueuedIsRemoval.insert(uid);
    ++m_removals[uid];
    return [path = pathFor(uid), directory = QFile::encodeName(m_directory)] {
        QFile file(path);
        // A file that is already gone counts as removed.
        if (file.exists() && !file.remove())
            failStore(QStringLiteral("cannot remove the personal VPN configuration"));
        ProfileWriter::syncDirectory(directory);
    };
}

void PersonalProfileStore::removed(uid_t uid)
{
    m_cache.erase(uid);
    const auto it = m_removals.find(uid);
    // Loads resume, and removals queue again, only when the count reaches zero. With two removals
    // queued around a save, the first removed() still leaves load() empty.
    if (it != m_removals.end() && --it->second <= 0) {
        m_removals.erase(it);
        m_lastQueuedIsRemoval.erase(uid);
    }
}

void PersonalProfileStore::save(uid_t uid, const personal::PersonalProfile &profile)
{
    // A profile over maxBytes throws in saving(), before anything is written.
    saved(uid, profile, saving(uid, profile)());
}

void PersonalProfileStore::remove(uid_t uid)
{
    const auto removal = removing(uid);
    if (!removal)
        return;
    try {
        removal();
    } catch (...) {
        // removed() runs on failure too; otherwise the count would never drop and load() would
        // stay empty for this user.
        removed(uid);
        throw;
    }
    removed(uid);
}

} // namespace kx::tunneld
