#pragma once

#include "design/webengine/LocationWebView.h"

#include <QString>

namespace kx::design {

/// Shows a GIF image of the application's resources, named without its extension.
class GifWebView : public LocationWebView {
    Q_OBJECT
public:
    explicit GifWebView(const QString &name, QWidget *parent = nullptr);
    /// "<name>.gif" in the application's resource directory (<app dir>/../share/<application
    /// name>) or beside the executable; nothing when neither holds it.
    static std::optional<QUrl> resource(const QString &name);
};

} // namespace kx::design
