/*
 * A page with scripts off, a transparent background and a LocalFileGuard as its request
 * interceptor. The constructor tells the guard whether the page is sealed. A sealed page lets
 * through only its first main-frame navigation and refuses every new window.
 */
#include "design/webengine/FragmentPage.h"

#include "design/webengine/BundleScheme.h"
#include "design/webengine/LocalFileGuard.h"

#include <QColor>
#include <QWebEngineSettings>

namespace kx::design {

FragmentPage::FragmentPage(const QString &fontDirectory, QObject *parent)
    : FragmentPage(fontDirectory, Sealing::open, parent)
{ }

FragmentPage::FragmentPage(const QString &fontDirectory, Sealing sealing, QObject *parent)
    : QWebEnginePage(parent)
    , m_guard(new LocalFileGuard(fontDirectory, this))
    , m_sealing(sealing)
{
    // Installs the bundle scheme handler on this page's profile unless one is there already, so
    // bundle-scheme URLs on the page resolve.
    BundleScheme::serveOn(profile());
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    setBackgroundColor(Qt::transparent);
    m_guard->setSealed(isSealed());
    setUrlRequestInterceptor(m_guard);
}

bool FragmentPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isSealed())
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // The fragment's own load is the only one: a refresh or a link would put another page in
    // the notice's place.
    if (!isMainFrame || m_firstLoadAccepted)
        return false;
    // Set before returning, so any later main-frame request, a reload for one, is refused.
    m_firstLoadAccepted = true;
    return true;
}

QWebEnginePage *FragmentPage::createWindow(WebWindowType type)
{
    // Returning null refuses the request for a new window.
    if (isSealed())
        return nullptr;
    return QWebEnginePage::createWindow(type);
}

} // namespace kx::design
