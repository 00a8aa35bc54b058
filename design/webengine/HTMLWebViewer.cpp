/*
 * Shows an HTML fragment under an optional title and description, with separate fonts and colors
 * for body, title and description, loading the fonts as web-font links from the bundle.
 * Content::make collects WebFontLinks markup for each of the three fonts and turns colors into hex
 * text. It also resolves each optional margin against the shared one. Content::document joins the
 * links into the head and writes the body, figure, divider, title and description rules. The
 * constructor installs an open FragmentPage and loads the document from the bundle's base
 * location.
 */
#include "design/webengine/HTMLWebViewer.h"

#include "design/bundle/DesignBundle.h"
#include "design/font/CssFontWeight.h"
#include "design/format/ColorFormat.h"
#include "design/web/CssNumber.h"
#include "design/web/HtmlRules.h"
#include "design/web/WebFontLinks.h"
#include "design/webengine/FragmentPage.h"

namespace kx::design {

HTMLWebViewer::Content HTMLWebViewer::Content::make(const QString &htmlStr, const FontData &font,
    const FontData &titleFont, const FontData &descriptionFont, const QColor &color, const QColor &titleColor,
    const QColor &descriptionColor, const QColor &dividerColor, const std::optional<QString> &title,
    const QString &description, double titlePadding, double descriptionPadding, double spacing, double margin,
    std::optional<double> marginHorizontal, std::optional<double> marginVertical)
{
    Content content;
    content.htmlStr = htmlStr;
    // One link per style, repeats included.
    for (const FontData *style : { &font, &titleFont, &descriptionFont })
        content.fonts.append({ style->fontType.familiyName(), WebFontLinks::markup(style->fontType) });
    content.font = font;
    content.color = ColorFormat::toHex(color, false);
    content.title = title;
    content.titleColor = ColorFormat::toHex(titleColor, false);
    content.titleFont = titleFont;
    content.titlePadding = titlePadding;
    content.description = description;
    content.descriptionFont = descriptionFont;
    content.descriptionColor = ColorFormat::toHex(descriptionColor, false);
    content.descriptionPadding = descriptionPadding;
    content.dividerColor = ColorFormat::toHex(dividerColor, false);
    content.spacing = spacing;
    // An absent horizontal or vertical margin falls back to margin: margin 16 with
    // marginHorizontal 8 and no vertical gives 8 horizontally and 16 vertically.
    content.marginHorizontal = marginHorizontal.value_or(margin);
    content.marginVertical = marginVertical.value_or(margin);
    return content;
}

QString HTMLWebViewer::Content::document() const
{
    QString links;
    // Each link goes on its own line. A family the bundle lacks adds only a newline, since its
    // markup is empty. A family shared by two styles appears twice.
    for (const WebFont &face : fonts)
        links += QLatin1Char('\n') + face.url;
    // The body's family, size, color and margins come from HtmlRules::body rather than an inline
    // rule.
    QString rules = HtmlRules::body(font, color, marginHorizontal, marginVertical);
    rules += HtmlRules::figureAndImage();
    rules += HtmlRules::divider(dividerColor, spacing);
    // Weights come from cssFontWeight of each style's fontName, the same function WebFontLinks
    // applies to the face files' names. A style's weight can therefore select among the family's
    // @font-face rules.
    rules
        += QStringLiteral(".title {\n"
                          "    font-family: '%1';\n"
                          "    font-size: %2;\n"
                          "    color: %3;\n"
                          "    font-weight: %4;\n"
                          "    margin-top: 0px;\n"
                          "    margin-bottom: %5;\n"
                          "    line-height: %6;\n"
                          "}\n")
               .arg(titleFont.fontType.familiyName(), CssNumber::px(titleFont.size), titleColor,
                   cssFontWeight(titleFont.fontName), CssNumber::px(titlePadding), CssNumber::px(titleFont.lineHeight));
    // Here weight comes before color, while the .title template has color before weight. Each arg
    // list follows its own template's order, so reordering a template needs its arg list changed
    // too.
    rules += QStringLiteral(".description {\n"
                            "    font-family: '%1';\n"
                            "    font-size: %2;\n"
                            "    font-weight: %3;\n"
                            "    color: %4;\n"
                            "    margin-top: 0px;\n"
                            "    margin-bottom: %5;\n"
                            "    line-height: %6;\n"
                            "}\n")
                 .arg(descriptionFont.fontType.familiyName(), CssNumber::px(descriptionFont.size),
                     cssFontWeight(descriptionFont.fontName), descriptionColor, CssNumber::px(descriptionPadding),
                     CssNumber::px(descriptionFont.lineHeight));
    // The joined links fill the document's head slot, which HTMLViewer leaves empty.
    return HtmlRules::document(links, rules, HtmlRules::header(title, description) + htmlStr);
}

HTMLWebViewer::HTMLWebViewer(const QString &htmlStr, const FontData &font, const FontData &titleFont,
    const FontData &descriptionFont, const QColor &color, const QColor &titleColor, const QColor &descriptionColor,
    const QColor &dividerColor, const std::optional<QString> &title, const QString &description, double titlePadding,
    double descriptionPadding, double spacing, double margin, std::optional<double> marginHorizontal,
    std::optional<double> marginVertical, QWidget *parent)
    : QWebEngineView(parent)
    , m_content(
          Content::make(htmlStr, font, titleFont, descriptionFont, color, titleColor, descriptionColor, dividerColor,
              title, description, titlePadding, descriptionPadding, spacing, margin, marginHorizontal, marginVertical))
{
    // The two-argument constructor makes an open page, so the page may follow links and open
    // windows. The bundle folder is the only local folder its guard allows.
    setPage(new FragmentPage(DesignBundle::designModule(), this));
    setZoomFactor(1.0);
    // Loaded from the bundle's location, so that the page may use the shipped faces.
    setHtml(m_content.document(), WebFontLinks::baseLocation());
}

} // namespace kx::design
