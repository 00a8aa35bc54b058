/*
 * Lays out and paints a box with an optional tinted mark centred on it and an optional caption
 * widget to its right. setData replaces the whole look: it rebuilds the caption, asks layouts to
 * read the size hint again, moves the caption into place and repaints. The box starts after a
 * margin, overflow(), wide enough for half the outline or for a mark larger than the box. The box
 * is centred vertically in whatever height the widget gets, and resizeEvent places the caption
 * again against that height.
 */
#include "design/toggle/SquareCheckbox.h"

#include "design/accessibility/DesignAccessible.h"
#include "design/paint/ImagePainter.h"
#include "design/text/StyledText.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kx::design {

SquareCheckbox::SquareCheckbox(const SquareCheckboxData &data, QWidget *parent)
    : QWidget(parent)
{
    installDesignAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setData(data);
}

void SquareCheckbox::setData(const SquareCheckboxData &data)
{
    m_data = data;
    // The caption is deleted and made again on every call, so a pointer taken earlier from
    // caption() must be fetched again afterwards.
    delete m_caption;
    m_caption = nullptr;
    if (m_data.font && m_data.text) {
        m_caption = new StyledText(*m_data.text, *m_data.font, m_data.textColor, this);
        m_caption->setWordWrap(false);
        m_caption->setTextAlignment(Qt::AlignLeft);
        // A child added to a widget that is already visible stays hidden until it is shown.
        m_caption->show();
    }
    updateGeometry();
    place();
    update();
}

double SquareCheckbox::overflow() const
{
    // Example: size 16, iconSize 20 and outline 2 give max(0, 1, 2) = 2.
    return std::max({ 0.0, m_data.outlineWidth / 2, (m_data.iconSize - m_data.size) / 2 });
}

QSize SquareCheckbox::sizeHint() const
{
    const double margin = overflow();
    double width = margin + m_data.size + margin;
    double height = m_data.size + 2 * margin;
    if (m_caption) {
        const QSize caption = m_caption->sizeHint();
        // With a caption, spacing plus the caption's width replaces the right margin unless that
        // is smaller. Margin 2, size 16, spacing 8 and a 40×18 caption give 66×20.
        width = margin + m_data.size + std::max(margin, m_data.spacing + caption.width());
        height = std::max(height, double(caption.height()));
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QRectF SquareCheckbox::boxRect() const
{
    // The box is centred in the actual height, which may be larger than the hint.
    return QRectF(overflow(), (height() - m_data.size) / 2, m_data.size, m_data.size);
}

QRectF SquareCheckbox::markRect() const
{
    const QPointF centre = boxRect().center();
    return QRectF(centre.x() - m_data.iconSize / 2, centre.y() - m_data.iconSize / 2, m_data.iconSize, m_data.iconSize);
}

void SquareCheckbox::place()
{
    if (!m_caption)
        return;
    const QSize caption = m_caption->sizeHint();
    // The caption starts `spacing` after the box's right edge and is centred vertically, with its
    // position rounded to whole pixels.
    const double x = boxRect().right() + m_data.spacing;
    m_caption->setGeometry(
        int(std::round(x)), int(std::round((height() - caption.height()) / 2.0)), caption.width(), caption.height());
}

void SquareCheckbox::resizeEvent(QResizeEvent *)
{
    place();
}

void SquareCheckbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_data.cornerRadius, m_data.cornerRadius);
    painter.fillPath(shape, m_data.backgroundColor);
    if (m_data.outlineWidth > 0) {
        QPen pen(m_data.outlineColor, m_data.outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(shape, pen);
    }
    // The mark is drawn after the fill and the outline, so it covers both.
    if (m_data.icon)
        ImagePainter::drawStretched(painter, *m_data.icon, markRect(), m_data.foregroundColor);
}

} // namespace kx::design
