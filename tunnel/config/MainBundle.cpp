/*
 * Keeps the running executable's bundle identifier in one process-wide string and derives names
 * from it by cutting its last dot-separated component. The no-argument overloads read that string,
 * so they see an empty one until setIdentifier runs.
 */
#include "tunnel/config/MainBundle.h"

#include <QStringList>

namespace kx {

namespace {

QString &identifierSetting()
{
    static QString identifier;
    return identifier;
}

// Splits on dots and drops the last part: "a.b.c" gives "a.b"; text without a dot gives a single
// part, so the result is empty.
QString dropLastComponent(const QString &identifier)
{
    QStringList parts = identifier.split(QLatin1Char('.'));
    parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

} // namespace

QString MainBundle::identifier()
{
    return identifierSetting();
}

void MainBundle::setIdentifier(const QString &identifier)
{
    identifierSetting() = identifier;
}

QString sharedStoreDirectoryName()
{
    return sharedStoreDirectoryName(MainBundle::identifier());
}

QString sharedStoreDirectoryName(const QString &bundleIdentifier)
{
    if (bundleIdentifier.contains(QStringLiteral(".systemextension")))
        return dropLastComponent(bundleIdentifier);
    return bundleIdentifier;
}

QString appGroupBaseIdentifier()
{
    return appGroupBaseIdentifier(MainBundle::identifier());
}

QString appGroupBaseIdentifier(const QString &bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return QString();
    return dropLastComponent(bundleIdentifier);
}

} // namespace kx
