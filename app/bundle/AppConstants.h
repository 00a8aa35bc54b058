#pragma once

#include "platform/async/Expected.h"

#include <QString>
#include <optional>

namespace kx {

/// The application-wide constants: its name, its version text and the addresses of
/// the service's web pages and web API.
class AppConstants {
public:
    /// The service's web host: a setting of the build (KELDRIX_WEB_HOST).
    static QString webHost();
    /// The application's name; empty when none was set.
    static QString appName();
    /// "ver. " and the short version; just "ver. " without one.
    static QString versionText();

    static const QString &homepageURL();
    static const QString &signUpURL();
    static const QString &findIDURL();
    static const QString &paymentURL();
    static const QString &servicePaymentURL();
    static const QString &ipChangeURL();

    /// The web API's own base URL: "https://adm." + the web host.
    static QString serviceBaseURL();

    /// Where the program talks to: the service's own base URL, or the https address in
    /// KELDRIX_BASE_URL (a development service). Any other value of the variable is
    /// refused, answered with the reason: the program does not start then.
    static Expected<QString, QString> baseURL();
};

} // namespace kx
