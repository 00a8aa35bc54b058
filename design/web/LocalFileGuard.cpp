/*
 * Checks every request of a page and blocks a local file whose resolved path lies outside one
 * directory; requests with any other scheme go ahead. The directory is stored as a cleaned
 * absolute path and resolved again, following links, on each check, so a directory that does not
 * exist allows no file.
 */
#include "design/web/LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>

namespace kx::design {

LocalFileGuard::LocalFileGuard(QString allowedDirectory, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_allowedDirectory(QDir::cleanPath(QFileInfo(allowedDirectory).absoluteFilePath()))
{
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info.requestUrl()))
        info.block(true);
}

bool LocalFileGuard::allows(const QUrl &url) const
{
    // A location counts as a local file when QUrl says so or when its scheme is "file" in any
    // letter case.
    if (!url.isLocalFile() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return true;
    // Resolve links and ".." so that a path cannot climb out of the directory.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing file is refused.
    if (path.isEmpty())
        return false;
    const QString root = QFileInfo(m_allowedDirectory).canonicalFilePath();
    // The added '/' stops prefix matches: with root "/fonts", "/fonts/a.ttf" is allowed but
    // "/fonts2/a.ttf" is not.
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

} // namespace kx::design
