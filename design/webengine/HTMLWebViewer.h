/*
 * Declares a web view that shows an HTML fragment under an optional title, description and
 * divider. Every constructor argument is gathered into one Content value, which the view keeps and
 * hands out read-only.
 */
#pragma once

#include "design/font/FontData.h"
#include "design/web/WebFont.h"

#include <QColor>
#include <QList>
#include <QWebEngineView>
#include <optional>

namespace kx::design {

/// Shows an HTML fragment under an optional title, description and divider, each part
/// in its own text style.
class HTMLWebViewer : public QWebEngineView {
    Q_OBJECT
public:
    // Everything the view shows: the fragment, each part's font and colour, and the padding,
    // spacing and margins around the parts. Colours are held as strings, not QColor.
    struct Content {
        QString htmlStr;
        QList<WebFont> fonts; ///< of the text, title and description styles, in this order
        FontData font;
        QString color;
        std::optional<QString> title;
        QString titleColor;
        FontData titleFont;
        double titlePadding = 0;
        QString description;
        FontData descriptionFont;
        QString descriptionColor;
        double descriptionPadding = 0;
        QString dividerColor;
        double spacing = 0;
        double marginHorizontal = 0;
        double marginVertical = 0;

        // Builds a Content from the same arguments the view's constructor takes. It takes QColor
        // values where Content holds strings, and one margin alongside optional per-axis margins.
        static Content make(const QString &htmlStr, const FontData &font, const FontData &titleFont,
            const FontData &descriptionFont, const QColor &color, const QColor &titleColor,
            const QColor &descriptionColor, const QColor &dividerColor, const std::optional<QString> &title,
            const QString &description, double titlePadding, double descriptionPadding, double spacing, double margin,
            std::optional<double> marginHorizontal = std::nullopt, std::optional<double> marginVertical = std::nullopt);
        // Gives the whole page as one string, derived from the fields above.
        QString document() const;
    };

    // Takes the arguments of Content::make, in the same order, plus the parent.
    HTMLWebViewer(const QString &htmlStr, const FontData &font, const FontData &titleFont,
        const FontData &descriptionFont, const QColor &color, const QColor &titleColor, const QColor &descriptionColor,
        const QColor &dividerColor, const std::optional<QString> &title, const QString &description,
        double titlePadding, double descriptionPadding, double spacing, double margin,
        std::optional<double> marginHorizontal = std::nullopt, std::optional<double> marginVertical = std::nullopt,
        QWidget *parent = nullptr);

    // The values the view was made from; the reference lives only as long as the view.
    const Content &content() const { return m_content; }

private:
    Content m_content;
};

} // namespace kx::design
