#pragma once

#include "design/webengine/LocationWebView.h"

namespace kx::design {

/// The engine's side of BasicWebView: loads a page location on the page's own background.
class BasicLocationView : public LocationWebView {
    Q_OBJECT
public:
    explicit BasicLocationView(const std::optional<QUrl> &location, QWidget *parent = nullptr);
};

} // namespace kx::design
