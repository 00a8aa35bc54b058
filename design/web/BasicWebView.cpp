/*
 * Hosts the web engine's location view, made by WebViewFactory, and passes zoom changes on to it.
 * The text is parsed once in the constructor. An empty or invalid text still reaches the engine as
 * an empty location.
 */
#include "design/web/BasicWebView.h"

#include "design/web/WebViewFactory.h"

#include <QVBoxLayout>

namespace kx::design {

std::optional<QUrl> BasicWebView::parse(const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    // In strict mode, text that QUrl would otherwise repair counts as invalid and gives nothing.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

BasicWebView::BasicWebView(const QString &url, QWidget *parent)
    : QWidget(parent)
    , m_location(parse(url))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebViewFactory *engine = WebViewFactory::engine();
    // Without an engine, the layout stays empty and m_view stays null.
    if (!engine)
        return;
    m_view = engine->locationView(m_location, this);
    layout->addWidget(m_view);
}

void BasicWebView::setZoomFactor(double factor)
{
    // The factor is stored even without a view, so zoomFactor() reports it. The QPointer becomes
    // null if the engine's view is destroyed.
    m_zoomFactor = factor;
    if (m_view)
        WebViewFactory::engine()->setZoomFactor(m_view, factor);
}

} // namespace kx::design
