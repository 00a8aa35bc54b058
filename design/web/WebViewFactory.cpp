#include "design/web/WebViewFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QThread>

namespace kx::design {

namespace {

Q_LOGGING_CATEGORY(lcWebEngineModule, "keldrix.design.web")

WebViewFactory *loadFirstFound()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    for (const QString &path : WebViewFactory::candidateLocations(QCoreApplication::applicationDirPath())) {
        if (QFileInfo(path).isFile())
            return WebViewFactory::load(path);
    }
    qCWarning(lcWebEngineModule) << "web pages are off: no web engine module in"
                                 << WebViewFactory::candidateLocations(QCoreApplication::applicationDirPath());
    return nullptr;
}

} // namespace

WebViewFactory *WebViewFactory::engine()
{
    static WebViewFactory *const factory = loadFirstFound();
    return factory;
}

WebViewFactory *WebViewFactory::load(const QString &path)
{
    // Never unloaded: the engine keeps threads and static state for the rest of the run.
    QLibrary module(path);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        qCWarning(lcWebEngineModule) << "web pages are off: the web engine module did not load:"
                                     << module.errorString();
        return nullptr;
    }
    const auto entry = reinterpret_cast<Entry>(module.resolve(entryName));
    if (!entry) {
        qCWarning(lcWebEngineModule) << "web pages are off:" << path << "has no" << entryName
                                     << "(a web engine module of another version, or another library)";
        return nullptr;
    }
    return entry();
}

QStringList WebViewFactory::candidateLocations(const QString &executableDir)
{
    const QString installed
        = QDir::cleanPath(executableDir + QStringLiteral("/../lib/keldrix/") + QString::fromLatin1(moduleName));
    // The build tree's copy serves only the programs of that build tree: an installed program
    // never loads code from wherever it happened to be built.
    const QString buildRoot = QDir::cleanPath(QString::fromUtf8(KELDRIX_BUILD_ROOT)) + QLatin1Char('/');
    if (QDir::cleanPath(executableDir + QLatin1Char('/')).startsWith(buildRoot))
        return { installed, QString::fromUtf8(KELDRIX_WEB_MODULE_BUILD_PATH) };
    return { installed };
}

} // namespace kx::design
