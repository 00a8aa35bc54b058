#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

namespace kx::design {

/// Loads a page location. The page is the web engine's view, made by its module
/// (WebViewFactory) and filling this one; without the module this view stays empty.
class BasicWebView : public QWidget {
    Q_OBJECT
public:
    explicit BasicWebView(const QString &url, QWidget *parent = nullptr);
    /// The location a text names: nothing for an empty or malformed text.
    static std::optional<QUrl> parse(const QString &url);

    /// The location the view loaded, if any.
    const std::optional<QUrl> &location() const { return m_location; }
    /// The page's zoom; 1 until set.
    double zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(double factor);
    /// The engine's view inside; null when the engine could not be loaded.
    QWidget *view() const { return m_view; }

private:
    std::optional<QUrl> m_location;
    double m_zoomFactor = 1;
    QPointer<QWidget> m_view;
};

} // namespace kx::design
