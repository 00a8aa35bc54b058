#pragma once

#include "design/shape/Corner.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace kx::design {

/// A filled box clipped to rounded corners with an optional outline. The outline is stroked inside the
/// box edge, so a box keeps exactly the size its layout gives it whatever the line width.
struct OutlinedBox {
    QColor fill {};
    double cornerRadius = 0;
    Corner corners = Corner::all;
    double outlineWidth = 0;
    QColor outlineColor {};

    void paintFill(QPainter &painter, const QRectF &box) const;
    void paintOutline(QPainter &painter, const QRectF &box) const;
    void paint(QPainter &painter, const QRectF &box) const
    {
        paintFill(painter, box);
        paintOutline(painter, box);
    }
};

/// Paints an OutlinedBox's outline over its parent's children, following the parent's size. Transparent
/// to the pointer.
class OutlineOverlay : public QWidget {
    Q_OBJECT
public:
    OutlineOverlay(const OutlinedBox &box, QWidget *parent);

    void setBox(const OutlinedBox &box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    OutlinedBox m_box;
};

} // namespace kx::design
