/*
 * Shows an HTML fragment under an optional title and description, in a face loaded from its .ttf
 * file in the design bundle. Content::make copies the inputs and turns colors into hex text. It
 * also picks the face's file as the page's base, or the bundle folder when that file is missing.
 * Content::document writes CSS for body, figures, divider, title and description and puts the
 * header before the fragment. The constructor gives the view a FragmentPage and loads that
 * document from the base, in the bundle scheme.
 */
#include "design/webengine/HTMLViewer.h"

#include "design/bundle/DesignBundle.h"
#include "design/format/ColorFormat.h"
#include "design/web/BundleLocation.h"
#include "design/web/CssNumber.h"
#include "design/web/HtmlRules.h"
#include "design/webengine/FragmentPage.h"

#include <QDir>
#include <QFileInfo>

namespace kx::design {

// Every input is copied as given except the colors, the face name and the base URL, which are
// derived.
HTMLViewer::Content HTMLViewer::Content::make(const QString &htmlStr, FontType fontType, double textSize,
    const std::optional<QString> &title, double titleSize, double titlePadding, const QString &description,
    double descriptionSize, double descriptionPadding, const QColor &descriptionColor, const QColor &dividerColor,
    double spacing, double margin, const QString &bundle)
{
    Content content;
    content.htmlStr = htmlStr;
    content.fontName = fontType.rawValue();
    // The face file is looked up by the FontType's raw value: raw value F gives <bundle>/F.ttf.
    const QString faceFile = QDir(bundle).filePath(content.fontName + QStringLiteral(".ttf"));
    // A missing face file leaves the bundle folder itself as the base instead of a file path.
    content.fontURL = QUrl::fromLocalFile(QFileInfo(faceFile).isFile() ? faceFile : bundle);
    content.textSize = textSize;
    content.title = title;
    content.titleSize = titleSize;
    content.titlePadding = titlePadding;
    content.description = description;
    content.descriptionSize = descriptionSize;
    content.descriptionPadding = descriptionPadding;
    content.descriptionColor = ColorFormat::toHex(descriptionColor, false);
    content.dividerColor = ColorFormat::toHex(dividerColor, false);
    content.spacing = spacing;
    content.margin = margin;
    return content;
}

QString HTMLViewer::Content::document() const
{
    // The @font-face src is relative, '<fontName>.ttf', so it resolves against the base the
    // constructor sets. That base is the face file itself: with base <bundle>/F.ttf, F.ttf
    // resolves to the same file. Body line-height is fixed at 24px, while .title below uses
    // normal.
    QString rules = QStringLiteral("@font-face {\n"
                                   "    font-family: '%1';\n"
                                   "    src: url('%1.ttf') format('truetype');\n"
                                   "}\n"
                                   "body {\n"
                                   "    font-family: '%1';\n"
                                   "    font-size: %2;\n"
                                   "    word-break: break-word;\n"
                                   "    overflow-wrap: break-word;\n"
                                   "    white-space: normal;\n"
                                   "    overflow-x: hidden;\n"
                                   "    margin: %3;\n"
                                   "    line-height: 24px;\n"
                                   "}\n")
                        .arg(fontName, CssNumber::px(textSize), CssNumber::px(margin));
    rules += HtmlRules::figureAndImage();
    rules += HtmlRules::divider(dividerColor, spacing);
    rules += QStringLiteral(".title {\n"
                            "    font-size: %1;\n"
                            "    line-height: normal;\n"
                            "    font-weight: bold;\n"
                            "    margin-top: 0px;\n"
                            "    margin-bottom: %2;\n"
                            "}\n"
                            ".description {\n"
                            "    font-size: %3;\n"
                            "    color: %4;\n"
                            "    margin-top: 0px;\n"
                            "    margin-bottom: %5;\n"
                            "}\n")
                 .arg(CssNumber::px(titleSize), CssNumber::px(titlePadding), CssNumber::px(descriptionSize),
                     descriptionColor, CssNumber::px(descriptionPadding));
    // No head links are passed: the face comes from the @font-face rule alone, and the header of
    // title and description goes before the fragment.
    return HtmlRules::document(QString(), rules, HtmlRules::header(title, description) + htmlStr);
}

HTMLViewer::HTMLViewer(const QString &htmlStr, FontType fontType, double textSize, const std::optional<QString> &title,
    double titleSize, double titlePadding, const QString &description, double descriptionSize,
    double descriptionPadding, const QColor &descriptionColor, const QColor &dividerColor, double spacing,
    double margin, QWidget *parent)
    : QWebEngineView(parent)
    , m_content(Content::make(htmlStr, fontType, textSize, title, titleSize, titlePadding, description, descriptionSize,
          descriptionPadding, descriptionColor, dividerColor, spacing, margin, DesignBundle::designModule()))
{
    // The two-argument constructor makes an open page, so links and new windows behave as on a
    // plain page. Its guard is given the bundle folder as the only local folder.
    setPage(new FragmentPage(DesignBundle::designModule(), this));
    // The face file's location, in the bundle's own scheme.
    setHtml(
        m_content.document(), BundleLocation::location(DesignBundle::designModule(), m_content.fontURL.toLocalFile()));
    setZoomFactor(1.0);
}

} // namespace kx::design
