#pragma once

#include "design/web/WebViewFactory.h"

namespace kx::design {

/// The web engine module's views: notice pages and location pages.
class EngineViewFactory : public WebViewFactory {
public:
    QWidget *contentView(const QString &document, const QUrl &base, std::function<void(double)> heightChanged,
        std::function<void(const QString &)> textRead, QWidget *parent) override;
    QWidget *locationView(const std::optional<QUrl> &location, QWidget *parent) override;
    void setZoomFactor(QWidget *view, double factor) override;

    /// Starts the engine, once, on the GUI thread; null when this module was built against another
    /// Qt than the one running, whose private start-up call it cannot trust.
    static WebViewFactory *start();
};

} // namespace kx::design

extern "C" Q_DECL_EXPORT kx::design::WebViewFactory *keldrix_web_view_factory_v2();
