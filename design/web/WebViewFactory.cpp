#include "design/web/WebViewFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <memory>

// Qt's own, exported but declared in no public header: the context that every one made after it
// shares with, the window's included.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace kx::design {

namespace {

Q_LOGGING_CATEGORY(lcWebEngineModule, "keldrix.design.web")

QOpenGLContext *sharedContext = nullptr;

void dropSharedContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

/// The OpenGL context that the engine's pages and the window share, made only now: made with the
/// application it would load the GL driver and start its threads for every run, page or not.
/// False where none that works can be made (no GLX, indirect GLX refused, a broken driver): a view
/// of the engine there turns the window's frames over to OpenGL, which then fail.
bool shareOpenGL()
{
    // An engine linked into the program made its own as the application started, and draws
    // without OpenGL where that one failed.
    if (QOpenGLContext::globalShareContext())
        return true;
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return false;
    context->doneCurrent();
    sharedContext = context.release();
    qt_gl_set_global_share_context(sharedContext);
    // Added before the engine's own end, so run after it, and before the windowing system goes.
    qAddPostRoutine(dropSharedContext);
    return true;
}

WebViewFactory *loadFirstFound()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    for (const QString &path : WebViewFactory::candidateLocations(QCoreApplication::applicationDirPath())) {
        if (!QFileInfo(path).isFile())
            continue;
        if (!shareOpenGL()) {
            qCWarning(lcWebEngineModule) << "web pages are off: no OpenGL context can be made on this display";
            return nullptr;
        }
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
