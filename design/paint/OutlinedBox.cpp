/*
 * Paints a box's rounded fill and an outline drawn inside its edge. OutlineOverlay draws that
 * outline above its parent's children. It watches its parent through an event filter, following
 * resizes and raising itself when children are added.
 */
#include "design/paint/OutlinedBox.h"

#include "design/shape/RoundedCorner.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kx::design {

void OutlinedBox::paintFill(QPainter &painter, const QRectF &box) const
{
    if (fill.alpha() == 0)
        return;
    painter.save();
    // Antialiasing is on only when corners are rounded, so square edges stay on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius > 0);
    painter.fillPath(RoundedCorner { cornerRadius, corners }.path(box), fill);
    painter.restore();
}

void OutlinedBox::paintOutline(QPainter &painter, const QRectF &box) const
{
    if (outlineWidth <= 0 || outlineColor.alpha() == 0)
        return;
    // The pen is centred on its path, so moving the path in by half the width keeps the stroke
    // inside the box. For example, a 4-wide outline on a 100×40 box strokes a 96×36 path.
    const double half = outlineWidth / 2;
    const QRectF line = box.adjusted(half, half, -half, -half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius > 0);
    QPen pen(outlineColor, outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // The radius shrinks by the same half-width so the stroke's outer edge follows the fill's
    // corner, and it never goes below zero.
    painter.strokePath(RoundedCorner { std::max(0.0, cornerRadius - half), corners }.path(line), pen);
    painter.restore();
}

OutlineOverlay::OutlineOverlay(const OutlinedBox &box, QWidget *parent)
    : QWidget(parent)
    , m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The parent is dereferenced here, so one must be given.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Raising puts the overlay above any siblings that already exist.
    raise();
}

void OutlineOverlay::setBox(const OutlinedBox &box)
{
    m_box = box;
    update();
}

bool OutlineOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    // The filter never consumes events, so the parent still handles them.
    return false;
}

void OutlineOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_box.paintOutline(painter, QRectF(rect()));
}

} // namespace kx::design
