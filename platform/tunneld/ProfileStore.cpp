#include "platform/tunneld/ProfileStore.h"

#include "platform/hostlink/PlatformError.h"

#include <QDebug>
#include <QDir>
#include <QFile>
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
constexpr qint64 kMaxProfileFile = 1 << 20;

[[noreturn]] void fail(const QString &what)
{
    throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
        what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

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

ProfileStore::ProfileStore(QString directory)
    : m_directory(std::move(directory))
{ }

bool ProfileStore::isValidIdentifier(const QString &identifier)
{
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
    if (!QDir().mkpath(m_directory))
        fail(QStringLiteral("cannot create profile directory"));
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0)
        fail(QStringLiteral("cannot inspect profile directory"));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
            QStringLiteral("profile directory is not ours: ") + m_directory);
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        fail(QStringLiteral("cannot restrict profile directory"));

    m_profiles.clear();
    const auto entries = QDir(m_directory).entryList({ QStringLiteral("*") + kSuffix }, QDir::Files | QDir::System);
    for (const auto &entry : entries) {
        const QString identifier = entry.chopped(kSuffix.size());
        if (!isValidIdentifier(identifier))
            continue;
        QFile file(pathFor(identifier));
        if (file.size() > kMaxProfileFile || !file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "skipping unreadable profile" << identifier;
            continue;
        }
        const auto document = QJsonDocument::fromJson(file.readAll());
        try {
            auto stored = StoredProfile::fromJson(document.object());
            stored.profile.identifier = identifier;
            m_nextSequence = std::max(m_nextSequence, stored.sequence + 1);
            m_profiles.emplace(identifier, std::move(stored));
        } catch (const PlatformError &error) {
            qWarning().noquote() << "skipping malformed profile" << identifier << error.what();
        }
    }
}

QList<StoredProfile> ProfileStore::all() const
{
    QList<StoredProfile> list;
    for (const auto &[identifier, stored] : m_profiles)
        list.append(stored);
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

StoredProfile ProfileStore::save(StoredProfile stored)
{
    if (stored.profile.identifier.isEmpty())
        stored.profile.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString identifier = stored.profile.identifier;
    if (!isValidIdentifier(identifier))
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed profile identifier"));
    const auto existing = m_profiles.find(identifier);
    stored.sequence = existing != m_profiles.end() ? existing->second.sequence : m_nextSequence;

    const QByteArray body = QJsonDocument(stored.toJson()).toJson(QJsonDocument::Indented);
    const QByteArray finalPath = QFile::encodeName(pathFor(identifier));
    const QByteArray temporary = finalPath + ".tmp";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QStringLiteral("cannot create profile file"));
    try {
        writeAll(fd, body);
        if (::fsync(fd) != 0)
            fail(QStringLiteral("profile sync failed"));
    } catch (...) {
        // Leave no partial file behind, then pass the failure on unchanged.
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.constData(), finalPath.constData()) != 0) {
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        fail(QStringLiteral("profile rename failed"));
    }
    const int dir = ::open(QFile::encodeName(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (existing == m_profiles.end())
        ++m_nextSequence;
    m_profiles[identifier] = stored;
    return stored;
}

void ProfileStore::remove(const QString &identifier)
{
    if (!isValidIdentifier(identifier))
        return;
    const QByteArray path = QFile::encodeName(pathFor(identifier));
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("cannot remove profile file"));
    m_profiles.erase(identifier);
}

} // namespace kx::tunneld
