#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace kx::design {

/// The engine's side of a notice page (HTMLContentViewer): shows a generated document on a sealed
/// page and reports the rendered document's height after each finished load.
class ContentWebView : public QWebEngineView {
    Q_OBJECT
public:
    ContentWebView(const QString &document, const QUrl &base, QWidget *parent = nullptr);

signals:
    /// The document's height after a finished load, in pixels.
    void heightChanged(double height);

private:
    void measure();
};

} // namespace kx::design
