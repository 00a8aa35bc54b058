/*
 * Reads the identifier from MainBundle and the name and version from QCoreApplication. An empty
 * identifier or version becomes an absent value; the name stays as empty text.
 */
#include "app/bundle/AppBundle.h"

#include "tunnel/config/MainBundle.h"

#include <QCoreApplication>

namespace kx {

std::optional<QString> AppBundle::identifier()
{
    QString identifier = MainBundle::identifier();
    if (identifier.isEmpty())
        return std::nullopt;
    return identifier;
}

QString AppBundle::name()
{
    return QCoreApplication::applicationName();
}

std::optional<QString> AppBundle::shortVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

} // namespace kx
