/*
 * Builds the styled document for a fragment and hosts the engine's content view, which loads it
 * from the font links' base location. The view calls back with the rendered height and with the
 * page's text. Content::make resolves the inputs once, and document() joins the body and image
 * rules with the font's head markup through HtmlRules::document. Each callback holds a QPointer to
 * the viewer, so a report that arrives after the viewer is destroyed is dropped. Otherwise the
 * callback stores the value and emits heightChanged or textRead.
 */
#include "design/web/HTMLContentViewer.h"

#include "design/format/ColorFormat.h"
#include "design/web/HtmlRules.h"
#include "design/web/WebFontLinks.h"
#include "design/web/WebViewFactory.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kx::design {

HTMLContentViewer::Content HTMLContentViewer::Content::make(const QString &htmlStr, const FontData &font,
    const QColor &color, double margin, std::optional<double> marginHorizontal, std::optional<double> marginVertical)
{
    Content content;
    content.htmlStr = htmlStr;
    // name is the family as the style rules name it; url is the head markup that loads it, and
    // document() passes it on as such.
    content.fonts = { font.fontType.familiyName(), WebFontLinks::markup(font.fontType) };
    content.font = font;
    content.color = ColorFormat::toHex(color, false);
    // Example: margin 8, marginHorizontal 12 and no vertical margin give 12 horizontal and 8
    // vertical.
    content.marginHorizontal = marginHorizontal.value_or(margin);
    content.marginVertical = marginVertical.value_or(margin);
    return content;
}

QString HTMLContentViewer::Content::document() const
{
    const QString rules = HtmlRules::body(font, color, marginHorizontal, marginVertical) + HtmlRules::figureAndImage();
    return HtmlRules::document(fonts.url, rules, htmlStr);
}

HTMLContentViewer::HTMLContentViewer(const QString &htmlStr, const FontData &font, const QColor &color, double margin,
    std::optional<double> marginHorizontal, std::optional<double> marginVertical, QWidget *parent)
    : QWidget(parent)
    , m_content(Content::make(htmlStr, font, color, margin, marginHorizontal, marginVertical))
{
    // Start with no height: a page shorter than its view measures as the view's height.
    resize(width(), 0);
    // Zero margins let the engine's view fill the widget.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebViewFactory *engine = WebViewFactory::engine();
    // Without an engine no callback ever runs: the height stays 0 and the text stays empty.
    if (!engine)
        return;
    // Loaded from the bundle's own location, so that the page may use the shipped faces.
    m_view = engine->contentView(
        m_content.document(), WebFontLinks::baseLocation(),
        [self = QPointer<HTMLContentViewer>(this)](double height) {
            if (!self)
                return;
            self->m_height = height;
            emit self->heightChanged(height);
        },
        [self = QPointer<HTMLContentViewer>(this)](const QString &text) {
            if (!self)
                return;
            self->m_text = readableText(text);
            emit self->textRead(self->m_text);
        },
        this);
    layout->addWidget(m_view);
}

QString HTMLContentViewer::readableText(const QString &text)
{
    QString readable = text.simplified();
    qsizetype bytes = 0;
    // Counts UTF-8 bytes per code point. A valid surrogate pair counts as one 4-byte character and
    // advances two units; a lone surrogate counts as 3.
    for (qsizetype i = 0; i < readable.size();) {
        const bool pair
            = readable.at(i).isHighSurrogate() && i + 1 < readable.size() && readable.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(readable.at(i), readable.at(i + 1)) : readable.at(i).unicode();
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // Cutting before the character that overflows keeps a pair whole and the total within the
        // limit. Example: 65535 ASCII characters followed by a 3-byte character reach 65538 bytes,
        // leaving 65535 characters.
        if (bytes > maximumTextBytes) {
            readable.truncate(i);
            break;
        }
        i += pair ? 2 : 1;
    }
    return readable;
}

int HTMLContentViewer::viewHeight(double contentHeight)
{
    // Examples: a negative height gives 0, 120.2 gives 121, and 20000 gives 16384.
    return int(std::min(std::ceil(std::max(contentHeight, 0.0)), double(maximumViewHeight)));
}

} // namespace kx::design
