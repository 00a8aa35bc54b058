#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace kx::design {

/// The engine's side of a notice page (HTMLContentViewer): shows a generated document on a sealed
/// page and reports the rendered document's height and its text after each finished load.
class ContentWebView : public QWebEngineView {
    Q_OBJECT
public:
    ContentWebView(const QString &document, const QUrl &base, QWidget *parent = nullptr);

signals:
    /// The document's height after a finished load, in pixels.
    void heightChanged(double height);
    /// The page's text after a finished load, as the engine reads the page it shows.
    void textRead(const QString &text);

private:
    void measure();
    void readText();
};

} // namespace kx::design
