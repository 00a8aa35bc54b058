#include "design/web/HTMLContentViewer.h"

#include "design/bundle/DesignBundle.h"
#include "design/format/ColorFormat.h"
#include "design/web/FragmentPage.h"
#include "design/web/HtmlRules.h"
#include "design/web/WebFontLinks.h"

#include <QColor>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace kx::design {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

HTMLContentViewer::Content HTMLContentViewer::Content::make(const QString &htmlStr, const FontData &font,
    const QColor &color, double margin, std::optional<double> marginHorizontal, std::optional<double> marginVertical)
{
    Content content;
    content.htmlStr = htmlStr;
    content.fonts = { font.fontType.familiyName(), WebFontLinks::markup(font.fontType) };
    content.font = font;
    content.color = ColorFormat::toHex(color, false);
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
    : QWebEngineView(parent)
    , m_content(Content::make(htmlStr, font, color, margin, marginHorizontal, marginVertical))
{
    // Start with no height: a page shorter than its view measures as the view's height.
    resize(width(), 0);
    setPage(new FragmentPage(DesignBundle::designModule(), this));
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok)
            measure();
    });
    // Loaded from the bundle's own location, so that the page may use the shipped faces.
    setHtml(m_content.document(), WebFontLinks::baseLocation());
}

void HTMLContentViewer::measure()
{
    QPointer<HTMLContentViewer> self(this);
    // The document's own height, margins included; a page shorter than its view does not
    // report the view's height.
    page()->runJavaScript(QStringLiteral("Math.ceil(document.documentElement.getBoundingClientRect().height)"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant &result) {
            if (!self || !isNumber(result))
                return;
            const double height = result.toDouble();
            QMetaObject::invokeMethod(
                self.data(),
                [self, height] {
                    if (!self)
                        return;
                    self->m_height = height;
                    emit self->heightChanged(height);
                },
                Qt::QueuedConnection);
        });
}

} // namespace kx::design
