/*
 * Works out the current user's folder for the token file and asks the tunnel host to create it.
 * The base directory and the host request are kept in function-local statics, so a setter changes
 * every later call. path() joins the base, the bundle's directory name and the effective uid.
 * prepareTokenFileFolder asks the host, logs a different folder or a failed request, and returns
 * the computed folder either way.
 */
#include "app/keychain/TokenFileFolder.h"

#include "app/bundle/AppBundle.h"
#include "platform/hostlink/HostClient.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"

#include <QDir>
#include <QLoggingCategory>
#include <unistd.h>

namespace kx {

namespace {

Q_LOGGING_CATEGORY(lcTokenFile, "keldrix.app.keychain")

QString &baseSetting()
{
    static QString base = KeychainStorage::defaultBaseDirectory;
    return base;
}

SharedDirectoryRequest &requestSetting()
{
    static SharedDirectoryRequest request;
    return request;
}

QCoro::Task<QString> askHost(QString applicationIdentifier)
{
    co_return co_await hostlink::HostClient::shared().sharedDirectory(std::move(applicationIdentifier));
}

} // namespace

QString TokenFileFolder::path() const
{
    // Adds the separator only when missing: base "/var/tmp/", name "d", uid 1000 gives
    // "/var/tmp/d/1000", as does base "/var/tmp".
    QString result = base;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + name + QLatin1Char('/') + QString::number(::geteuid());
}

std::optional<TokenFileFolder> tokenFileFolder()
{
    const auto identifier = AppBundle::identifier();
    if (!identifier)
        return std::nullopt;
    return TokenFileFolder { .base = baseSetting(), .name = sharedStoreDirectoryName(*identifier) };
}

QCoro::Task<std::optional<TokenFileFolder>> prepareTokenFileFolder()
{
    const auto identifier = AppBundle::identifier();
    const auto folder = tokenFileFolder();
    if (!identifier || !folder)
        co_return std::nullopt;
    // An empty stored function, the default or one set empty, falls back to asking the tunnel
    // host.
    const SharedDirectoryRequest request = requestSetting() ? requestSetting() : SharedDirectoryRequest(askHost);
    try {
        const QString made = co_await request(*identifier);
        // The extension reads from the folder the file rules name; a host that made another one is
        // configured apart from this application, and the write below will say so by failing.
        if (QDir::cleanPath(made) != QDir::cleanPath(folder->path()))
            qCWarning(lcTokenFile).noquote()
                << "the tunnel host made the shared folder" << made << "instead of" << folder->path();
    } catch (const std::exception &error) {
        // Not thrown on: the folder is still returned, and the later write shows whether it
        // exists.
        qCWarning(lcTokenFile).noquote() << "the tunnel host did not make the shared folder:" << error.what();
    }
    co_return folder;
}

QString tokenFileBaseDirectory()
{
    return baseSetting();
}

void setTokenFileBaseDirectory(const QString &directory)
{
    // Only later calls see the new base; TokenFileFolder values already made keep their own copy.
    baseSetting() = directory;
}

void setSharedDirectoryRequest(SharedDirectoryRequest request)
{
    requestSetting() = std::move(request);
}

} // namespace kx
