/*
 * Produces the text of the generated documents: fixed style rules, rules filled in from a text
 * style, colour and margins, the optional header markup, and the frame that joins head markup,
 * viewport, style sheet and body. Every length goes through CssNumber::px, so it reads like
 * "16.0px". Callers combine the pieces, and document() is the only one that builds a whole page.
 */
#include "design/web/HtmlRules.h"

#include "design/font/CssFontWeight.h"
#include "design/web/CssNumber.h"

namespace kx::design {

QString HtmlRules::viewport()
{
    return QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
}

QString HtmlRules::body(const FontData &font, const QString &color, double marginHorizontal, double marginVertical)
{
    // %5 and %6 each appear twice, and arg fills every occurrence of a placeholder. The
    // multi-argument arg substitutes in one pass, so a '%' inside a value is not read as a
    // placeholder. The weight comes from cssFontWeight(font.fontName), and the line height is
    // written in px from font.lineHeight.
    return QStringLiteral("body {\n"
                          "    font-family: '%1';\n"
                          "    font-size: %2;\n"
                          "    font-weight: %3;\n"
                          "    color: %4;\n"
                          "    word-break: break-word;\n"
                          "    overflow-wrap: break-word;\n"
                          "    white-space: normal;\n"
                          "    overflow-x: hidden;\n"
                          "    margin-left: %5;\n"
                          "    margin-right: %5;\n"
                          "    margin-top: %6;\n"
                          "    margin-bottom: %6;\n"
                          "    line-height: %7;\n"
                          "}\n")
        .arg(font.fontType.familiyName(), CssNumber::px(font.size), cssFontWeight(font.fontName), color,
            CssNumber::px(marginHorizontal), CssNumber::px(marginVertical), CssNumber::px(font.lineHeight));
}

QString HtmlRules::figureAndImage()
{
    // A maximum width of 100% with an automatic height scales wide pictures down to the page's
    // width while keeping their proportions.
    return QStringLiteral("figure {\n"
                          "    text-align: left;\n"
                          "    margin: 0;\n"
                          "    padding: 0;\n"
                          "}\n"
                          "img {\n"
                          "    max-width: 100%;\n"
                          "    height: auto;\n"
                          "    margin: 0;\n"
                          "    padding: 0;\n"
                          "}\n");
}

QString HtmlRules::divider(const QString &color, double spacing)
{
    // A one-pixel line in the given colour, with `spacing` below it and no space above.
    return QStringLiteral(".divider {\n"
                          "    height: 1px;\n"
                          "    background-color: %1;\n"
                          "    margin-top: 0px;\n"
                          "    margin-bottom: %2;\n"
                          "}\n")
        .arg(color, CssNumber::px(spacing));
}

QString HtmlRules::header(const std::optional<QString> &title, const QString &description)
{
    // Without a title there is no header at all, even when the description is not empty.
    if (!title)
        return {};
    // Both texts are escaped so that they show literally. The last element takes the class that
    // the divider rule styles.
    return QStringLiteral("<p class=\"title\">%1</p>\n"
                          "    <p class=\"description\">%2</p>\n"
                          "    <div class=\"divider\"></div>\n"
                          "    ")
        .arg(title->toHtmlEscaped(), description.toHtmlEscaped());
}

QString HtmlRules::document(const QString &headMarkup, const QString &rules, const QString &body)
{
    // Standards mode: the body is as tall as its content, not stretched to the view.
    QString text = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n");
    // Empty head markup adds no blank line.
    if (!headMarkup.isEmpty())
        text += headMarkup + QLatin1Char('\n');
    text += viewport() + QLatin1Char('\n');
    // The rules go inside the style element as they are, with no escaping.
    text += QStringLiteral("<style>\n") + rules + QStringLiteral("</style>\n</head>\n<body>\n    ");
    // The body content is inserted as it is: QString::arg would read "%1" inside it.
    text += body;
    text += QStringLiteral("\n</body>\n</html>\n");
    return text;
}

} // namespace kx::design
