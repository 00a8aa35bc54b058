/*
 * Styles a widget from the outside. It can set a text colour, attach a corner clip or an edge
 * border as a new object, or apply a FontData to a line edit.
 */
#include "design/text/ViewModifiers.h"

#include "design/shape/CornerRadiusClip.h"
#include "design/shape/EdgeBorderOverlay.h"
#include "design/text/FontStyleMetrics.h"
#include "design/text/StyledText.h"

#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace kx::design {

void foreground(QWidget *view, const QColor &color)
{
    // A StyledText paints with its own colour rather than the palette, so the colour is set on it
    // directly.
    if (auto *text = qobject_cast<StyledText *>(view)) {
        text->setForeground(color);
        return;
    }
    QPalette palette = view->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    view->setPalette(palette);
}

CornerRadiusClip *cornerRadius(QWidget *view, double radius, Corner corner)
{
    return new CornerRadiusClip(view, RoundedCorner {radius, corner});
}

EdgeBorderOverlay *border(QWidget *view, double width, const QList<EdgeBorder::Edge> &edges, const QColor &color)
{
    return new EdgeBorderOverlay(view, EdgeBorder {width, edges}, color);
}

void fontStyle(QLineEdit *field, const FontData &style)
{
    QFont font = style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.kerning);
    field->setFont(font);
    // The style's vertical padding becomes the top and bottom text margins, rounded (2.5 gives 3).
    // The left and right margins stay as they were.
    const int padding = int(std::round(FontStyleMetrics::of(style).padding));
    QMargins margins = field->textMargins();
    margins.setTop(padding);
    margins.setBottom(padding);
    field->setTextMargins(margins);
}

} // namespace kx::design
