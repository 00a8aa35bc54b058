#include "design/webengine/LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>

namespace kx::design {

LocalFileGuard::LocalFileGuard(QString allowedDirectory, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_allowedDirectory(QDir::cleanPath(QFileInfo(allowedDirectory).absoluteFilePath()))
{ }

namespace {

/// Schemes that reach the network.
bool isRemote(const QUrl &url)
{
    static const QStringList remote { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
        QStringLiteral("wss"), QStringLiteral("ftp") };
    return remote.contains(url.scheme().toLower());
}

/// What a sealed page may not take from the network: anything that brings another page, a
/// plug-in or rules that restyle (and may hide or fake) the notice. Pictures stay allowed.
bool isEmbedding(QWebEngineUrlRequestInfo::ResourceType type)
{
    using Info = QWebEngineUrlRequestInfo;
    switch (type) {
    case Info::ResourceTypeMainFrame:
    case Info::ResourceTypeSubFrame:
    case Info::ResourceTypeNavigationPreloadMainFrame:
    case Info::ResourceTypeNavigationPreloadSubFrame:
    case Info::ResourceTypeStylesheet:
    case Info::ResourceTypeObject:
    case Info::ResourceTypePluginResource:
    case Info::ResourceTypeWebSocket:
        return true;
    default:
        return false;
    }
}

} // namespace

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info.requestUrl(), info.resourceType()))
        info.block(true);
}

bool LocalFileGuard::allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) const
{
    if (m_sealed && isRemote(url) && isEmbedding(type))
        return false;
    return allows(url);
}

bool LocalFileGuard::allows(const QUrl &url) const
{
    if (!url.isLocalFile() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return true;
    // Resolve links and ".." so that a path cannot climb out of the directory.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return false;
    const QString root = QFileInfo(m_allowedDirectory).canonicalFilePath();
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

} // namespace kx::design
