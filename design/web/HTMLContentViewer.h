#pragma once

#include "design/font/FontData.h"
#include "design/web/WebFont.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace kx::design {

/// Shows an HTML fragment from the service inside a generated, styled document and
/// reports the rendered document's height, so that a screen can size the view to its
/// content. The page is built and loaded once; later changes of the inputs change nothing.
/// The page is sealed: it stays the fragment (no link, refresh or window) and takes nothing
/// from the network but pictures. The page itself is the web engine's view, made by its module
/// (WebViewFactory) and filling this one; without the module this view stays empty.
class HTMLContentViewer : public QWidget {
    Q_OBJECT
public:
    /// The tallest a view may be made: the engine paints a view of this height, while one of
    /// millions of pixels takes gigabytes or crashes it. A taller page scrolls inside the view.
    static constexpr int maximumViewHeight = 16384;
    /// The most of the page's text kept for screen readers, in bytes of UTF-8 as the
    /// accessibility bus carries it.
    static constexpr qsizetype maximumTextBytes = 64 * 1024;

    /// What the document is made of.
    struct Content {
        QString htmlStr;
        WebFont fonts;
        FontData font;
        QString color; ///< hexadecimal text
        double marginHorizontal = 0;
        double marginVertical = 0;

        /// The family link of the style's face, the colour as hexadecimal text without
        /// alpha, and `margin` where a side's margin is absent.
        static Content make(const QString &htmlStr, const FontData &font, const QColor &color, double margin,
            std::optional<double> marginHorizontal = std::nullopt, std::optional<double> marginVertical = std::nullopt);
        QString document() const;
    };

    HTMLContentViewer(const QString &htmlStr, const FontData &font, const QColor &color, double margin,
        std::optional<double> marginHorizontal = std::nullopt, std::optional<double> marginVertical = std::nullopt,
        QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    /// The last height the page reported; 0 until the first report.
    double contentHeight() const { return m_height; }
    /// The page's text as the engine last read it, whitespace runs made single spaces and cut to
    /// `maximumTextBytes`; empty until the page has loaded, and for good without the engine.
    QString plainText() const { return m_text; }
    /// `text` with its whitespace runs made single spaces, cut at a whole character to at most
    /// `maximumTextBytes` of UTF-8.
    static QString readableText(const QString &text);
    /// The height to give the view for `contentHeight`: all of it, up to the maximum.
    static int viewHeight(double contentHeight);
    /// The engine's view inside; null when the engine could not be loaded.
    QWidget *view() const { return m_view; }

signals:
    /// The document's height after a finished load, in pixels.
    void heightChanged(double height);
    /// The page's text after a finished load (see plainText()).
    void textRead(const QString &text);

private:
    Content m_content;
    QPointer<QWidget> m_view;
    double m_height = 0;
    QString m_text;
};

} // namespace kx::design
