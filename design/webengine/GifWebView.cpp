/*
 * Finds a named GIF among the application's files and shows it through LocationWebView, with no
 * location when none is found.
 */
#include "design/webengine/GifWebView.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kx::design {

std::optional<QUrl> GifWebView::resource(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString file = name + QStringLiteral(".gif");
    // The share directory is tried first, so it wins when both directories hold the file.
    for (const QString &dir : { appDir + QStringLiteral("/../share/") + QCoreApplication::applicationName(), appDir }) {
        const QFileInfo info(dir + QLatin1Char('/') + file);
        if (info.isFile())
            return QUrl::fromLocalFile(info.absoluteFilePath());
    }
    return std::nullopt;
}

GifWebView::GifWebView(const QString &name, QWidget *parent)
    : LocationWebView(resource(name), true, parent)
{ }

} // namespace kx::design
