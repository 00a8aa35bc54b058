/*
 * Shows a StyledTextLayout that a subclass fills through textLayout, relayout and setBaseColor.
 * The widget always reports height-for-width, may shrink to zero width, and draws the block
 * centred in both directions.
 */
#include "design/text/TextBlock.h"

#include <QPainter>

#include <cmath>

namespace kx::design {

TextBlock::TextBlock(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::relayout()
{
    // The layout's setters already reset its cache. This call makes the parent layout ask for
    // sizes again and schedules a repaint.
    updateGeometry();
    update();
}

QSize TextBlock::sizeHint() const
{
    const QSizeF natural = m_layout.size();
    return QSize(int(std::ceil(natural.width())), int(std::round(natural.height())));
}

QSize TextBlock::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

int TextBlock::heightForWidth(int width) const { return int(std::round(m_layout.size(width).height())); }

QPointF TextBlock::blockOrigin() const
{
    const QSizeF block = m_layout.size(width());
    // The block is always centred horizontally, with x clamped at zero for a block wider than the
    // widget.
    return QPointF(std::max(0.0, (width() - block.width()) / 2), (height() - block.height()) / 2);
}

QList<QRectF> TextBlock::lineRects() const
{
    QList<QRectF> rects;
    const QPointF origin = blockOrigin();
    for (const auto &line : m_layout.lines(width()))
        rects.append(line.rect.translated(origin));
    return rects;
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_layout.draw(painter, blockOrigin(), width(), m_color);
}

} // namespace kx::design
