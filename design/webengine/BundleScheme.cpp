#include "design/webengine/BundleScheme.h"

#include "design/bundle/DesignBundle.h"
#include "design/web/BundleLocation.h"
#include "design/webengine/LocalFileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace kx::design {

void BundleScheme::registerScheme()
{
    static const bool registered = [] {
        QWebEngineUrlScheme bundle(BundleLocation::scheme);
        bundle.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Neither local nor secure: a local page may not load from the network, and a secure one
        // would upgrade or block pictures from http servers.
        bundle.setFlags(QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(bundle);
        return true;
    }();
    Q_UNUSED(registered);
}

void BundleScheme::serveOn(QWebEngineProfile *profile)
{
    if (profile->urlSchemeHandler(BundleLocation::scheme))
        return;
    profile->installUrlSchemeHandler(BundleLocation::scheme, new BundleScheme(DesignBundle::designModule(), profile));
}

BundleScheme::BundleScheme(QString bundle, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_bundle(std::move(bundle))
{ }

void BundleScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(BundleLocation::host)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Only files inside the bundle: links and ".." that lead out of it are refused.
    const QString path = QDir(m_bundle).filePath(url.path(QUrl::FullyDecoded).mid(1));
    const LocalFileGuard guard(m_bundle);
    if (!guard.allows(QUrl::fromLocalFile(path)) || !QFileInfo(path).isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(path).name().toUtf8(), file);
}

} // namespace kx::design
