/*
 * Keeps a StyledTextLayout in step with a FontData style, colour, alignment and wrap setting, and
 * places the laid-out block inside the widget. A style change goes through restyle, which sets the
 * layout's font, uniform line height, spacing and padding from FontStyleMetrics. Size hints,
 * height-for-width, line rectangles and painting all ask the layout.
 */
#include "design/text/StyledText.h"

#include "design/accessibility/DesignAccessible.h"
#include "design/text/FontStyleMetrics.h"

#include <QAccessible>
#include <QPainter>
#include <cmath>

namespace kx::design {

StyledText::StyledText(QWidget *parent)
    : QWidget(parent)
{
    installDesignAccessibility();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restyle();
}

StyledText::StyledText(const QString &text, const FontData &style, const QColor &color, QWidget *parent)
    : StyledText(parent)
{
    m_style = style;
    m_color = color;
    m_layout.setText(text);
    // restyle runs again because the delegated constructor styled the default FontData, not this
    // style.
    restyle();
}

void StyledText::setText(const QString &text)
{
    // The comparison is made before setText replaces the stored text, so the name-change event is
    // sent only when the text really changes.
    const bool changed = text != m_layout.text();
    m_layout.setText(text);
    updateGeometry();
    update();
    // Assistive technology reads the shown text as the name, unless one is set.
    if (changed && accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void StyledText::setFontStyle(const FontData &style)
{
    m_style = style;
    restyle();
}

void StyledText::setForeground(const QColor &color)
{
    m_color = color;
    update();
}

void StyledText::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_layout.setAlignment(alignment);
    update();
}

void StyledText::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    m_layout.setWrap(wrap);
    // Height-for-width follows wrapping: the height of an unwrapped text does not depend on the
    // width it is given.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void StyledText::restyle()
{
    // Measured on every restyle: the face may have been registered since.
    const FontStyleMetrics metrics = FontStyleMetrics::of(m_style);
    QFont font = m_style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_style.kerning);
    m_layout.setBaseFont(font);
    m_layout.setUniformLineHeight(metrics.naturalHeight);
    m_layout.setLineSpacing(metrics.lineSpacing);
    m_layout.setPadding(metrics.padding, metrics.padding);
    m_layout.setAlignment(m_alignment);
    m_layout.setWrap(m_wrap);
    updateGeometry();
    update();
}

QSize StyledText::sizeHint() const
{
    const QSizeF natural = m_layout.size();
    // The width rounds up so that the widest line is never clipped, while the height rounds to the
    // nearest pixel: 40.3 by 30.4 becomes 41 by 30.
    return QSize(int(std::ceil(natural.width())), int(std::round(natural.height())));
}

QSize StyledText::minimumSizeHint() const
{
    // A wrapping text may shrink to zero width and wrap its lines; an unwrapped text needs its
    // full natural size.
    return m_wrap ? QSize(0, sizeHint().height()) : sizeHint();
}

int StyledText::heightForWidth(int width) const
{
    return int(std::round(m_layout.size(width).height()));
}

QPointF StyledText::blockOrigin() const
{
    // The block is centred vertically in a taller widget, and placed by the alignment in a wider one.
    const QSizeF block = m_layout.size(width());
    double x = 0;
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - block.width()) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - block.width();
    // x is clamped at zero, so a block wider than the widget starts at its left edge. y may go
    // negative when the widget is shorter than the block.
    return QPointF(std::max(0.0, x), (height() - block.height()) / 2);
}

QList<QRectF> StyledText::lineRects() const
{
    QList<QRectF> rects;
    const QPointF origin = blockOrigin();
    for (const auto &line : m_layout.lines(width()))
        rects.append(line.rect.translated(origin));
    return rects;
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF origin = blockOrigin();
    m_layout.draw(painter, origin, width(), m_color);
}

} // namespace kx::design
