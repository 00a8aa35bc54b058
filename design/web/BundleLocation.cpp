/*
 * Builds locations in the bundle scheme from the class's scheme and host constants, either at the
 * root or for a file taken relative to a bundle folder.
 */
#include "design/web/BundleLocation.h"

#include <QDir>

namespace kx::design {

QUrl BundleLocation::baseLocation()
{
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QString::fromLatin1(host));
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl BundleLocation::location(const QString &bundle, const QString &file)
{
    QUrl url = baseLocation();
    const QString relative = QDir(bundle).relativeFilePath(file);
    // Example: bundle "/b" and file "/b/fonts/a.ttf" give the path "/fonts/a.ttf"; a file equal to
    // the bundle gives "." and so "/".
    url.setPath(QLatin1Char('/') + (relative == QLatin1String(".") ? QString() : relative));
    return url;
}

} // namespace kx::design
