/*
 * Lays out and paints the box the labels share. An outer horizontal layout holds the padding and
 * the surface overflow, and an inner box layout holds the icon and the text in a row or a column.
 * paintEvent draws the BoxSurface into the rect inset by that overflow. build creates the widget's
 * layout and reparents the content into it. The size hints and resizeEvent tie the height to the
 * current width, so wrapped text gets its lines even in layouts that only read sizeHint.
 */
#include "design/label/BoxLabel.h"

#include "design/label/IconView.h"
#include "design/text/StyledText.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace kx::design {

BoxLabel::BoxLabel(QWidget *parent)
    : QWidget(parent)
{ }

void BoxLabel::build(const BoxSurface &surface, const Content &content)
{
    m_surface = surface;
    m_icon = content.icon;
    m_text = content.text;
    const bool row = content.direction == QBoxLayout::LeftToRight;

    auto *outer = new QHBoxLayout(this);
    // Both sides together, rounded once: an odd border keeps the box at its designed size.
    const double overflow = surface.overflow();
    // Overflow 1 and padding 8.5 give h = round(19) = 19, split as 9 on the left and 10 on the
    // right. The total stays 19, where rounding each side separately would give 18 or 20.
    const int h = int(std::round(2 * (overflow + content.horizontalPadding)));
    const int v = int(std::round(2 * (overflow + content.verticalPadding)));
    outer->setContentsMargins(h / 2, v / 2, h - h / 2, v - v / 2);
    outer->setSpacing(0);

    auto *inner = new QBoxLayout(content.direction);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(int(std::round(content.spacing)));
    // Items are centred across the layout direction: vertically in a row, horizontally in a
    // column.
    const Qt::Alignment across = row ? Qt::AlignVCenter : Qt::AlignHCenter;
    QList<QWidget *> children;
    if (m_icon && content.iconFirst)
        children << m_icon;
    if (m_text)
        children << m_text;
    if (m_icon && !content.iconFirst)
        children << m_icon;
    // A column gets a stretch at each end, so its items sit at the vertical centre of any extra
    // height.
    if (!row)
        inner->addStretch();
    for (auto *child : children) {
        // Reparented to the label, so the label owns and shows them.
        child->setParent(this);
        inner->addWidget(child, 0, across);
    }
    if (!row)
        inner->addStretch();

    // Full width: stretches on both sides centre the content in the width offered. Otherwise the
    // fixed policy below sizes the label to its content.
    if (content.fullWidth)
        outer->addStretch();
    outer->addLayout(inner);
    if (content.fullWidth)
        outer->addStretch();
    setSizePolicy(content.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BoxLabel::sizeHint() const
{
    // The height follows the width the label was given, so that wrapped text gets its lines in
    // any layout, also in those that do not ask for a height for a width.
    QSize hint = QWidget::sizeHint();
    // Applies only once the widget has been resized to a real width; before that the base hint
    // stands.
    if (hasHeightForWidth() && testAttribute(Qt::WA_Resized) && width() > 0)
        hint.setHeight(heightForWidth(width()));
    return hint;
}

QSize BoxLabel::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (hasHeightForWidth() && testAttribute(Qt::WA_Resized) && width() > 0)
        hint.setHeight(heightForWidth(width()));
    return hint;
}

void BoxLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a width change that alters the wanted height calls updateGeometry, so a resize that
    // already fits does not start another layout pass.
    if (hasHeightForWidth() && event->size().width() != event->oldSize().width() && heightForWidth(width()) != height())
        updateGeometry();
}

QRectF BoxLabel::boxRect() const
{
    // The box is inset on every side by the same overflow that build added to the layout margins.
    const double overflow = m_surface.overflow();
    return QRectF(rect()).adjusted(overflow, overflow, -overflow, -overflow);
}

void BoxLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_surface.paint(painter, boxRect());
}

} // namespace kx::design
