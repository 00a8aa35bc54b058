#include "platform/tunneld/personal/PersonalProfileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <sys/stat.h>

namespace kx::tunneld {

namespace {

[[noreturn]] void failStore(const QString &what)
{
    throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed, what);
}

} // namespace

PersonalProfileStore::PersonalProfileStore(QString directory)
    : m_directory(std::move(directory))
{ }

QString PersonalProfileStore::pathFor(uid_t uid) const
{
    return m_directory + QStringLiteral("/%1.json").arg(uid);
}

void PersonalProfileStore::open()
{
    if (!QDir().mkpath(m_directory))
        failStore(QStringLiteral("cannot create ") + m_directory);
    if (::chmod(QFile::encodeName(m_directory).constData(), 0700) != 0)
        failStore(QStringLiteral("cannot restrict ") + m_directory);
}

std::optional<personal::PersonalProfile> PersonalProfileStore::load(uid_t uid) const
{
    QFile file(pathFor(uid));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        failStore(QStringLiteral("cannot read the personal VPN configuration"));
    QJsonParseError error {};
    const auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        failStore(QStringLiteral("the personal VPN configuration is damaged"));
    try {
        return personal::PersonalProfile::fromJson(document.object());
    } catch (const PlatformError &) {
        failStore(QStringLiteral("the personal VPN configuration is damaged"));
    }
}

void PersonalProfileStore::save(uid_t uid, const personal::PersonalProfile &profile)
{
    QSaveFile file(pathFor(uid));
    if (!file.open(QIODevice::WriteOnly))
        failStore(QStringLiteral("cannot write the personal VPN configuration"));
    file.write(QJsonDocument(profile.toJson()).toJson(QJsonDocument::Compact));
    if (!file.commit())
        failStore(QStringLiteral("cannot write the personal VPN configuration"));
    // The directory is closed to others already; the file is too.
    ::chmod(QFile::encodeName(pathFor(uid)).constData(), 0600);
}

void PersonalProfileStore::remove(uid_t uid)
{
    QFile file(pathFor(uid));
    if (file.exists() && !file.remove())
        failStore(QStringLiteral("cannot remove the personal VPN configuration"));
}

} // namespace kx::tunneld
