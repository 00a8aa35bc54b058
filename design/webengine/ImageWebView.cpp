/*
 * Makes a transparent location view from a URL string parsed by BasicWebView::parse.
 */
#include "design/webengine/ImageWebView.h"

#include "design/web/BasicWebView.h"

namespace kx::design {

ImageWebView::ImageWebView(const QString &url, QWidget *parent)
    : LocationWebView(BasicWebView::parse(url), true, parent)
{ }

} // namespace kx::design
