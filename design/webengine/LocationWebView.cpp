#include "design/webengine/LocationWebView.h"

#include <QColor>
#include <QTimer>

namespace kx::design {

LocationWebView::LocationWebView(const std::optional<QUrl> &location, bool transparent, QWidget *parent)
    : QWebEngineView(parent)
    , m_location(location)
{
    if (!m_location)
        return;
    // The engine has no request time-out of its own: stop a load that is still running after 60 s.
    auto *timeout = new QTimer(this);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, &QWebEngineView::stop);
    connect(this, &QWebEngineView::loadFinished, timeout, &QTimer::stop);
    timeout->start(requestTimeoutMs);
    load(*m_location);
    if (transparent)
        page()->setBackgroundColor(Qt::transparent);
}

} // namespace kx::design
