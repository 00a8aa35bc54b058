/*
 * Creates the theme's regular-14 text and a gray-90 outline widget. Each factory returns a new
 * object that its Qt parent deletes, when one is given.
 */
#include "theme/view/StyledViews.h"

#include "theme/token/Theme.h"

#include <QPainter>
#include <QPen>

namespace kx::theme {

design::StyledText *styledText(const QString &text, const QColor &color, QWidget *parent)
{
    return new design::StyledText(text, Font::regular14(), color, parent);
}

design::StyledText *styledText(const QString &text, QWidget *parent)
{
    return styledText(text, Color::gray60(), parent);
}

StrokedBorder::StrokedBorder(QWidget *parent)
    : QWidget(parent)
{
    // Clicks and hovers pass to the widgets beneath the border.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is filled, so only the stroke covers what lies under the widget.
    setAttribute(Qt::WA_NoSystemBackground);
}

QColor StrokedBorder::color() const
{
    // This reads the token on every call, so every paint uses the same cached colour.
    return Color::gray90();
}

void StrokedBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(color(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The stroke is centred on the outline: inset by half its width so all of it shows.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

StrokedBorder *strokedBorder(QWidget *parent)
{
    return new StrokedBorder(parent);
}

} // namespace kx::theme
