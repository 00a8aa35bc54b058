/*
 * Sets up a page for service fragments. It serves the bundle scheme on the page's profile, turns
 * scripts off, makes the background transparent and sends every request through a LocalFileGuard
 * limited to the font directory. The guard is a child of the page, so the page deletes it.
 */
#include "design/web/FragmentPage.h"

#include "design/web/BundleScheme.h"
#include "design/web/LocalFileGuard.h"

#include <QColor>
#include <QWebEngineSettings>

namespace kx::design {

FragmentPage::FragmentPage(const QString &fontDirectory, QObject *parent)
    : QWebEnginePage(parent)
    , m_guard(new LocalFileGuard(fontDirectory, this))
{
    BundleScheme::serveOn(profile());
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    setBackgroundColor(Qt::transparent);
    setUrlRequestInterceptor(m_guard);
}

} // namespace kx::design
