/*
 * A location view that hands its location to LocationWebView with the flag false.
 */
#include "design/webengine/BasicLocationView.h"

namespace kx::design {

BasicLocationView::BasicLocationView(const std::optional<QUrl> &location, QWidget *parent)
    : LocationWebView(location, false, parent)
{ }

} // namespace kx::design
