#pragma once

#include "design/font/FontData.h"
#include "design/web/WebFont.h"

#include <QColor>
#include <QWebEngineView>

#include <optional>

namespace kx::design {

/// Shows an HTML fragment from the service inside a generated, styled document and
/// reports the rendered document's height, so that a screen can size the view to its
/// content. The page is built and loaded once; later changes of the inputs change nothing.
class HTMLContentViewer : public QWebEngineView {
    Q_OBJECT
public:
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
                            std::optional<double> marginHorizontal = std::nullopt,
                            std::optional<double> marginVertical = std::nullopt);
        QString document() const;
    };

    HTMLContentViewer(const QString &htmlStr, const FontData &font, const QColor &color, double margin,
                      std::optional<double> marginHorizontal = std::nullopt,
                      std::optional<double> marginVertical = std::nullopt, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    /// The last height the page reported; 0 until the first report.
    double contentHeight() const { return m_height; }

signals:
    /// The document's height after a finished load, in pixels.
    void heightChanged(double height);

private:
    void measure();

    Content m_content;
    double m_height = 0;
};

} // namespace kx::design
