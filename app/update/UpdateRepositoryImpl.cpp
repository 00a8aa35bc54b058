/*
 * Adapts the repository interface to an Updater: version comparison goes to isVersionOlder().
 * update() checks and stores the feed address, then starts a check that reads the address back
 * through the lambda given to the Updater.
 */
#include "app/update/UpdateRepositoryImpl.h"

#include "api/client/URLSession.h"

#include <QUrl>

namespace kx {

UpdateRepositoryImpl::UpdateRepositoryImpl()
    : UpdateRepositoryImpl(URLSession::shared())
{ }

UpdateRepositoryImpl::UpdateRepositoryImpl(URLSession &session)
    : m_session(session)
{ }

UpdateRepositoryImpl::~UpdateRepositoryImpl() = default;

bool UpdateRepositoryImpl::checkNeedUpdate(const QString &bundleVersion, const QString &forceVersion)
{
    return isVersionOlder(bundleVersion, forceVersion);
}

Updater &UpdateRepositoryImpl::updater()
{
    if (!m_updater)
        m_updater = std::make_unique<Updater>(m_session, [this] { return m_appcastURL; });
    return *m_updater;
}

void UpdateRepositoryImpl::update(const QString &filePathURL)
{
    // The Updater is made even when the address is then rejected.
    Updater &current = updater();
    if (filePathURL.isEmpty())
        return;
    // The address comes from the web API: only an https feed is ever fetched.
    const QUrl url(filePathURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return;
    // Stored before the check starts, because the check reads the address through the lambda.
    m_appcastURL = filePathURL;
    current.checkForUpdates();
}

} // namespace kx
