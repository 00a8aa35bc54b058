#pragma once

#include "design/web/LocationWebView.h"

#include <QString>

namespace kx::design {

/// Loads a page location.
class BasicWebView : public LocationWebView {
    Q_OBJECT
public:
    explicit BasicWebView(const QString &url, QWidget *parent = nullptr);
    /// The location a text names: nothing for an empty or malformed text.
    static std::optional<QUrl> parse(const QString &url);
};

} // namespace kx::design
