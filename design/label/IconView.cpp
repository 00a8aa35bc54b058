/*
 * Draws its image fitted into the whole widget, with the tint when there is one. The widget is
 * fixed to a square whose side is the size rounded to the nearest pixel, so 23.5 gives 24.
 */
#include "design/label/IconView.h"

#include "design/paint/ImagePainter.h"

#include <QPainter>
#include <cmath>

namespace kx::design {

IconView::IconView(const QImage &image, double size, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
    , m_size(size)
    , m_tint(tint)
{
    setFixedSize(sizeHint());
}

QSize IconView::sizeHint() const
{
    const int side = int(std::round(m_size));
    return QSize(side, side);
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ImagePainter::drawFitted(painter, m_image, QRectF(rect()), m_tint);
}

} // namespace kx::design
