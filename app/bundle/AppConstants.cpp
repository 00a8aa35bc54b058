/*
 * Derives the application's page addresses from the build's web host and its API base URL from the
 * environment. Each page address is built once, on its first call, and kept in a function-local
 * static.
 */
#include "app/bundle/AppConstants.h"

#include "app/bundle/AppBundle.h"
#include "platform/build/ServiceAddress.h"

#include <QUrl>

namespace kx {

namespace {

QString page(const char *path)
{
    return QStringLiteral("https://") + AppConstants::webHost() + QLatin1String(path);
}

} // namespace

QString AppConstants::webHost()
{
    return serviceWebHost();
}

QString AppConstants::appName()
{
    return AppBundle::name();
}

QString AppConstants::versionText()
{
    return QStringLiteral("ver. ") + AppBundle::shortVersion().value_or(QString());
}

// Each expansion defines a getter holding a function-local static, so the address is fixed on
// first call and a later change of host is not seen.
#define KX_PAGE(member, path)                                                                                          \
    const QString &AppConstants::member()                                                                              \
    {                                                                                                                  \
        static const QString value = page(path);                                                                       \
        return value;                                                                                                  \
    }
KX_PAGE(homepageURL, "")
KX_PAGE(signUpURL, "/signup")
KX_PAGE(findIDURL, "/user/find-id")
KX_PAGE(paymentURL, "/payment/integration-normal")
KX_PAGE(servicePaymentURL, "/payment/integration-normal")
KX_PAGE(ipChangeURL, "/my/ip-change")
#undef KX_PAGE

QString AppConstants::serviceBaseURL()
{
    return defaultAPIBaseURL();
}

Expected<QString, QString> AppConstants::baseURL()
{
    // An unset or empty variable selects the service's own address without any checks.
    const QString configured = qEnvironmentVariable("KELDRIX_BASE_URL");
    if (configured.isEmpty())
        return serviceBaseURL();
    const QUrl url(configured, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && !url.hasQuery() && !url.hasFragment()) {
        // The loop chops any slashes the conversion leaves at the end, so callers can append a
        // path that starts with "/".
        QString base = url.toString(QUrl::StripTrailingSlash);
        while (base.endsWith(u'/'))
            base.chop(1);
        return base;
    }
    // A development setting gone wrong never talks to the real service instead.
    return Unexpected(QStringLiteral("KELDRIX_BASE_URL is not an https address; KELDRIX is not starting"));
}

} // namespace kx
