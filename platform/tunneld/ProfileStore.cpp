/*
 * Keeps one directory's profile files in memory as three maps: records that read back, damaged
 * files, and reservations for saves whose files are still being written. open() checks the
 * directory and loads every file named by a lowercase UUID, sorting each failure into the damaged
 * map. prepare() assigns identifier and sequence, checks size and depth, reserves the identifier
 * and returns a write closure that touches only the disk; commit() or drop() must follow once it
 * returns or throws. removal() and forget() split a removal the same way, and save() and remove()
 * chain the steps on the caller's thread.
 */
#include "platform/tunneld/ProfileStore.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/ProfileWriter.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {
const QString kSuffix = QStringLiteral(".json");

// Reads errno when it throws, so it must run right after the failing call, before anything else
// can change errno; the rename path below saves and restores errno for this reason.
[[noreturn]] void fail(const QString &what)
{
    throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

// Loops because write() may take fewer bytes than asked, e.g. 100 bytes written as 60 then 40;
// EINTR retries, and a return of 0 counts as failure so the loop cannot spin.
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(QStringLiteral("profile write failed"));
        done += written;
    }
}
} // namespace

ProfileStore::ProfileStore(QString directory, const HostBounds &bounds)
    : m_directory(std::move(directory))
    , m_maxProfileBytes(bounds.maxProfileBytes)
{ }

bool ProfileStore::isValidIdentifier(const QString &identifier)
{
    // Only lowercase hex without braces matches, which is the form prepare() generates; the static
    // compiles the pattern once.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(identifier).hasMatch();
}

QString ProfileStore::pathFor(const QString &identifier) const
{
    return m_directory + QLatin1Char('/') + identifier + kSuffix;
}

void ProfileStore::open()
{
    const QByteArray path = QFile::encodeName(m_directory);
    // mkpath also succeeds when the directory already exists; the checks below then decide whether
    // it may be used.
    if (!QDir().mkpath(m_directory))
        fail(QStringLiteral("cannot create profile directory"));
    struct stat info { };
    // lstat, not stat, so a symlink in place of the directory is seen as a link and refused by the
    // next check instead of being followed.
    if (::lstat(path.constData(), &info) != 0)
        fail(QStringLiteral("cannot inspect profile directory"));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
            QStringLiteral("profile directory is not ours: ") + m_directory);
    // The 07777 mask includes setuid, setgid and sticky bits, so a 2700 directory is also reset to
    // 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        fail(QStringLiteral("cannot restrict profile directory"));

    // m_reserved and m_nextSequence are kept; the sequence is only ever raised, so reopening never
    // hands out a number already used.
    m_profiles.clear();
    m_damaged.clear();
    // Temporary files end in ".json.tmp" and are not listed; QDir::System also lists non-regular
    // entries, which the checks below skip.
    const auto entries = QDir(m_directory).entryList({ QStringLiteral("*") + kSuffix }, QDir::Files | QDir::System);
    for (const auto &entry : entries) {
        const QString identifier = entry.chopped(kSuffix.size());
        if (!isValidIdentifier(identifier))
            continue;
        // O_NOFOLLOW refuses a symlink, O_NONBLOCK keeps a fifo from blocking the open, and the
        // fstat below checks the very file that is then read.
        const int fd = ::open(
            QFile::encodeName(pathFor(identifier)).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat file { };
        // Entries that cannot be opened or are not regular files are skipped without being listed
        // as damaged.
        if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // The owner comes from the fstat, so a damaged file is still counted and listed for the
        // user who owns it.
        auto damaged = [&](const QString &reason) {
            qCWarning(lcTunneld).noquote() << "profile" << identifier << "is damaged:" << reason;
            m_damaged[identifier] = DamagedProfile { identifier, file.st_uid, reason };
        };
        if (file.st_size > m_maxProfileBytes) {
            ::close(fd);
            damaged(QStringLiteral("too large"));
            continue;
        }
        QFile reader;
        reader.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        // Reads one byte past the limit so a file that grew after the fstat is still caught: with
        // a limit of 1000, a read of 1001 bytes is refused below.
        const QByteArray bytes = reader.read(m_maxProfileBytes + 1);
        reader.close();
        QJsonParseError parseError {};
        const auto document = QJsonDocument::fromJson(bytes, &parseError);
        if (bytes.size() > m_maxProfileBytes || parseError.error != QJsonParseError::NoError || !document.isObject()) {
            damaged(QStringLiteral("not a profile"));
            continue;
        }
        if (depthOf(document.object()) > maxDepth) {
            damaged(QStringLiteral("nested too deeply"));
            continue;
        }
        try {
            // fromJson throws PlatformError for content it rejects, which lands in the damaged
            // map; the identifier always comes from the file name, not the content.
            auto stored = StoredProfile::fromJson(document.object());
            stored.profile.identifier = identifier;
            // Files with sequences 3 and 7 leave the next new profile with 8.
            m_nextSequence = std::max(m_nextSequence, stored.sequence + 1);
            m_profiles.emplace(identifier, std::move(stored));
        } catch (const PlatformError &error) {
            damaged(error.message());
        }
    }
}

// {"a":[1]} gives 2: the array holding a scalar is 1, the object around it 2; an empty array is
// also 1.
int ProfileStore::depthOf(const QJsonValue &value)
{
    int deepest = 0;
    if (value.isObject()) {
        const auto object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    if (value.isArray()) {
        for (const auto &item : value.toArray())
            deepest = std::max(deepest, depthOf(item));
        return deepest + 1;
    }
    return 0;
}

QList<DamagedProfile> ProfileStore::damaged() const
{
    QList<DamagedProfile> list;
    for (const auto &[identifier, entry] : m_damaged)
        list.append(entry);
    return list;
}

std::optional<DamagedProfile> ProfileStore::findDamaged(const QString &identifier) const
{
    const auto it = m_damaged.find(identifier);
    if (it == m_damaged.end())
        return std::nullopt;
    return it->second;
}

// A reservation counts only for an identifier not yet stored or damaged, so re-saving an existing
// profile is not counted twice: a user with two profiles saving a third new one counts 3,
// re-saving one of the two still counts 2.
int ProfileStore::countOf(uid_t uid) const
{
    int count = 0;
    for (const auto &[identifier, stored] : m_profiles)
        count += stored.ownerUid == uid ? 1 : 0;
    for (const auto &[identifier, entry] : m_damaged)
        count += entry.ownerUid == uid ? 1 : 0;
    // New profiles whose files are being written count already.
    for (const auto &[identifier, reservation] : m_reserved)
        count += reservation.stored.ownerUid == uid && !m_profiles.count(identifier) && !m_damaged.count(identifier)
            ? 1
            : 0;
    return count;
}

QList<StoredProfile> ProfileStore::all() const
{
    QList<StoredProfile> list;
    for (const auto &[identifier, stored] : m_profiles)
        list.append(stored);
    // The map orders by identifier; sorting by sequence lists profiles in the order they were
    // first saved.
    std::sort(list.begin(), list.end(),
        [](const StoredProfile &a, const StoredProfile &b) { return a.sequence < b.sequence; });
    return list;
}

std::optional<StoredProfile> ProfileStore::find(const QString &identifier) const
{
    const auto it = m_profiles.find(identifier);
    if (it == m_profiles.end())
        return std::nullopt;
    return it->second;
}

ProfileStore::PendingSave ProfileStore::prepare(StoredProfile stored)
{
    // An empty identifier marks a new profile.
    if (stored.profile.identifier.isEmpty())
        stored.profile.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString identifier = stored.profile.identifier;
    if (!isValidIdentifier(identifier))
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed profile identifier"));
    const auto existing = m_profiles.find(identifier);
    const auto pending = m_reserved.find(identifier);
    // An existing profile keeps its sequence, and a new one already reserved by an earlier prepare
    // reuses the reserved number, so overlapping saves of one new profile share a sequence.
    stored.sequence = existing != m_profiles.end() ? existing->second.sequence
        : pending != m_reserved.end()              ? pending->second.stored.sequence
                                                   : m_nextSequence;

    const QJsonObject record = stored.toJson();
    QByteArray body = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The limits are checked on the compact text, exactly the bytes that get written.
    if (body.size() > m_maxProfileBytes || depthOf(record) > maxDepth)
        throw PlatformError(HostError::domain, HostError::limitExceeded,
            QStringLiteral("profile larger than %1 bytes or nested deeper than %2")
                .arg(m_maxProfileBytes)
                .arg(maxDepth));
    // Counted up only after the checks passed, so a refused save consumes no number.
    if (existing == m_profiles.end() && pending == m_reserved.end())
        ++m_nextSequence;
    // writes counts the prepares not yet committed or dropped; stored always holds the latest
    // prepared record.
    auto &reservation = m_reserved[identifier];
    reservation.stored = stored;
    ++reservation.writes;
    const QByteArray finalPath = QFile::encodeName(pathFor(identifier));
    const QByteArray directory = QFile::encodeName(m_directory);
    const uid_t owner = stored.ownerUid;
    // The closure captures only copies of paths, owner and body, so running it on another thread
    // touches nothing of the store.
    auto write = [finalPath, directory, owner, body = std::move(body)] {
        const QByteArray temporary = finalPath + ".tmp";
        ::unlink(temporary.constData());
        // After the unlink, O_EXCL with O_NOFOLLOW makes creation fail if something took the name
        // meanwhile, rather than writing through it.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            fail(QStringLiteral("cannot create profile file"));
        try {
            // The file carries its user, so even a file that cannot be read back
            // is listed to that user and may be removed by them.
            if (::geteuid() == 0 && ::fchown(fd, owner, 0) != 0)
                fail(QStringLiteral("cannot hand the profile file to its user"));
            writeAll(fd, body);
            // The content is synced before the rename, so the final name never points at a file
            // whose bytes are not yet on disk.
            if (::fsync(fd) != 0)
                fail(QStringLiteral("profile sync failed"));
        } catch (...) {
            // Leave no partial file behind, then pass the failure on unchanged.
            ::close(fd);
            ::unlink(temporary.constData());
            throw;
        }
        ::close(fd);
        // The temporary sits in the same directory, so the rename replaces the old file in one
        // step; errno is saved because the unlink may overwrite what fail() reports.
        if (::rename(temporary.constData(), finalPath.constData()) != 0) {
            const int saved = errno;
            ::unlink(temporary.constData());
            errno = saved;
            fail(QStringLiteral("profile rename failed"));
        }
        // Syncs the directory so the rename itself survives a crash.
        ProfileWriter::syncDirectory(directory);
    };
    return PendingSave { stored, std::move(write) };
}

void ProfileStore::commit(const StoredProfile &stored)
{
    // Erasing the damaged entry lets a save under a damaged file's identifier turn it back into a
    // readable profile.
    m_damaged.erase(stored.profile.identifier);
    m_profiles[stored.profile.identifier] = stored;
    drop(stored);
}

void ProfileStore::drop(const StoredProfile &stored)
{
    const auto it = m_reserved.find(stored.profile.identifier);
    // The reservation ends only with its last outstanding write: two prepares give writes 2, the
    // first commit leaves 1 and keeps the identifier reserved.
    if (it != m_reserved.end() && --it->second.writes <= 0)
        m_reserved.erase(it);
}

std::optional<StoredProfile> ProfileStore::reserved(const QString &identifier) const
{
    const auto it = m_reserved.find(identifier);
    if (it == m_reserved.end())
        return std::nullopt;
    return it->second.stored;
}

StoredProfile ProfileStore::save(StoredProfile profile)
{
    const auto pending = prepare(std::move(profile));
    try {
        // On failure the reservation is dropped, so its count stays balanced, and the error is
        // passed on unchanged.
        pending.write();
    } catch (...) {
        drop(pending.stored);
        throw;
    }
    commit(pending.stored);
    return pending.stored;
}

std::function<void()> ProfileStore::removal(const QString &identifier) const
{
    // An invalid identifier yields a closure that does nothing, so no path outside the directory's
    // naming can be unlinked.
    if (!isValidIdentifier(identifier))
        return [] {};
    const QByteArray path = QFile::encodeName(pathFor(identifier));
    return [path, directory = QFile::encodeName(m_directory)] {
        // ENOENT is accepted, so removing a file that is already gone succeeds and repeated
        // removals do no harm.
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            fail(QStringLiteral("cannot remove profile file"));
        ProfileWriter::syncDirectory(directory);
    };
}

void ProfileStore::forget(const QString &identifier)
{
    m_profiles.erase(identifier);
    m_damaged.erase(identifier);
}

void ProfileStore::remove(const QString &identifier)
{
    // The file goes first; if that throws, forget() is not reached and the store still lists the
    // profile.
    removal(identifier)();
    forget(identifier);
}

} // namespace kx::tunneld
