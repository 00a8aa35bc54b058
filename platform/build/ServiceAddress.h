#pragma once

// Where the service lives, as the build sets it (CMake: KELDRIX_WEB_HOST).
// The application and the tunnel host's default configuration both read the
// web API's base URL from here, so the two can never disagree.

#include <QString>

#ifndef KELDRIX_WEB_HOST
#error "KELDRIX_WEB_HOST is a setting of the build"
#endif

namespace kx {

/// The host name of the service's web site.
inline QString serviceWebHost()
{
    return QStringLiteral(KELDRIX_WEB_HOST);
}

/// The web API's base URL: "https://" + the environment's prefix + "adm." + the web host.
inline QString apiBaseURL(const QString &environmentPrefix)
{
    return QStringLiteral("https://") + environmentPrefix + QStringLiteral("adm.") + serviceWebHost();
}

/// The web API's base URL in the stage environment (its prefix is empty): the
/// one the tunnel host allows when its configuration lists none.
inline QString defaultAPIBaseURL()
{
    return apiBaseURL(QString());
}

} // namespace kx
