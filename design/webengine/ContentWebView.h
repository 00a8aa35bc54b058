#pragma once

#include <QUrl>
#include <QWebEngineView>
#include <memory>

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

    /// Lives as long as this view's own part: the page, a child that goes after it, answers the
    /// reads still pending when it goes, and those answers must not reach a view half gone.
    std::shared_ptr<int> m_whole = std::make_shared<int>(0);
};

} // namespace kx::design
