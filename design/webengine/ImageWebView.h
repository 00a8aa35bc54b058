#pragma once

#include "design/webengine/LocationWebView.h"

#include <QString>

namespace kx::design {

/// Loads an image location on a transparent background.
class ImageWebView : public LocationWebView {
    Q_OBJECT
public:
    explicit ImageWebView(const QString &url, QWidget *parent = nullptr);
};

} // namespace kx::design
