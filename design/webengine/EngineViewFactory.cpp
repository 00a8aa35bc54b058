#include "design/webengine/EngineViewFactory.h"

#include "design/webengine/BasicLocationView.h"
#include "design/webengine/BundleScheme.h"
#include "design/webengine/ContentWebView.h"

#include <QCoreApplication>
#include <QThread>
#include <QWebEngineView>
#include <string_view>

// The engine's own start-up, exported but declared in no header: it makes the OpenGL context that
// web views share with the window. Its load-time hook does that only when the engine is loaded
// before the application object exists, which is just what loading it late avoids.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace kx::design {

QWidget *EngineViewFactory::contentView(const QString &document, const QUrl &base,
    std::function<void(double)> heightChanged, std::function<void(const QString &)> textRead, QWidget *parent)
{
    auto *view = new ContentWebView(document, base, parent);
    QObject::connect(view, &ContentWebView::heightChanged, view, std::move(heightChanged));
    QObject::connect(view, &ContentWebView::textRead, view, std::move(textRead));
    return view;
}

QWidget *EngineViewFactory::locationView(const std::optional<QUrl> &location, QWidget *parent)
{
    return new BasicLocationView(location, parent);
}

void EngineViewFactory::setZoomFactor(QWidget *view, double factor)
{
    if (auto *page = qobject_cast<QWebEngineView *>(view))
        page->setZoomFactor(factor);
}

WebViewFactory *EngineViewFactory::start()
{
    if (qstrcmp(qVersion(), QT_VERSION_STR) != 0) {
        qCritical("The web engine module was built against Qt %s but Qt %s is running: web pages are off. "
                  "Install the module built with this Qt.",
            QT_VERSION_STR, qVersion());
        return nullptr;
    }
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    // In this order, before any profile, page or view: the engine takes new schemes only before
    // it starts.
    BundleScheme::registerScheme();
    QtWebEngineCore::initialize();
    static EngineViewFactory factory;
    return &factory;
}

} // namespace kx::design

// The entry exported below is the one the view library looks up.
static_assert(std::string_view(kx::design::WebViewFactory::entryName) == "keldrix_web_view_factory_v2");

kx::design::WebViewFactory *keldrix_web_view_factory_v2()
{
    static kx::design::WebViewFactory *const factory = kx::design::EngineViewFactory::start();
    return factory;
}
