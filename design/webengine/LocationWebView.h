#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <optional>

namespace kx::design {

/// A web view that loads one location when it is made. Requests give up after 60 s.
/// Nothing is loaded when there is no location.
class LocationWebView : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 60'000;

    /// The location the view loaded, if any.
    const std::optional<QUrl> &location() const { return m_location; }

protected:
    /// `transparent` also drops the page's background, for images.
    LocationWebView(const std::optional<QUrl> &location, bool transparent, QWidget *parent);

private:
    std::optional<QUrl> m_location;
};

} // namespace kx::design
