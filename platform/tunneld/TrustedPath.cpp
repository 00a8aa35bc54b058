/*
 * Walks a path from / down with lstat, so no link is followed, and reports the first prefix that
 * is missing, a link, owned by neither root nor the effective user, writable by group or others,
 * or not a folder while more follows. Writable sticky folders pass only above the final component.
 */
#include "platform/tunneld/TrustedPath.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {
bool ownedByHost(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}
} // namespace

std::optional<QString> TrustedPath::problem(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("not an absolute path: ") + path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    // Runs once more than there are components: for /etc/x.conf it checks /, then /etc, then
    // /etc/x.conf.
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        if (i > 0) {
            const QString &part = parts[i - 1];
            if (part == QLatin1String(".") || part == QLatin1String(".."))
                return QStringLiteral("not a plain path: ") + path;
            current += (current.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        }
        struct stat info { };
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0)
            return QStringLiteral("missing: ") + current;
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("a link on the way: ") + current;
        if (!ownedByHost(info.st_uid))
            return QStringLiteral("not owned by root: ") + current;
        const bool last = i == parts.size();
        const bool othersWrite = info.st_mode & (S_IWGRP | S_IWOTH);
        // A 1777 /tmp passes as a folder on the way, but a 0666 file inside it fails.
        if (othersWrite && (last || !S_ISDIR(info.st_mode) || !(info.st_mode & S_ISVTX)))
            return QStringLiteral("writable by others: ") + current;
        if (!last && !S_ISDIR(info.st_mode))
            return QStringLiteral("not a folder: ") + current;
    }
    return std::nullopt;
}

} // namespace kx::tunneld
