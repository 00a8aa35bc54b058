#include "design/web/BasicWebView.h"

namespace kx::design {

std::optional<QUrl> BasicWebView::parse(const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

BasicWebView::BasicWebView(const QString &url, QWidget *parent)
    : LocationWebView(parse(url), false, parent)
{
}

} // namespace kx::design
