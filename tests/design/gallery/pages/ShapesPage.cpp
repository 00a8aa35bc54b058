/*
 * Builds one gallery page that fills RoundedCorner and EdgeBorder paths in blue on small grey
 * tiles. Each tile is a ShapeSample holding a function from a rectangle to a path. At every paint,
 * the tile calls that function with its own rect inset by 4 points on each side, so a shape is
 * rebuilt from the current size rather than stored.
 */
#include "design/shape/EdgeBorder.h"
#include "design/shape/RoundedCorner.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

#include <QPainter>
#include <functional>

using namespace kx::design;
using namespace kx::gallery;

namespace {

// A fixed 72×48 tile whose painting is fully decided by the stored shape function.
class ShapeSample : public QWidget {
public:
    explicit ShapeSample(std::function<QPainterPath(QRectF)> shape)
        : m_shape(std::move(shape))
    {
        setFixedSize(72, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0xEE, 0xF1, 0xF6));
        // The 4-point inset turns the 72×48 tile into a 64×40 rectangle at (4, 4), leaving a grey
        // margin around the shape.
        painter.fillPath(m_shape(QRectF(rect()).adjusted(4, 4, -4, -4)), QColor(0x3D, 0x6B, 0xF5));
    }

private:
    std::function<QPainterPath(QRectF)> m_shape;
};

QWidget *rounded(Corner corner)
{
    // Radius 12 on the chosen corners. An empty Corner() is the caption's "none" sample and is
    // expected to give a plain rectangle.
    return new ShapeSample([corner](QRectF r) { return RoundedCorner { 12, corner }.path(r); });
}

QWidget *edges(QList<EdgeBorder::Edge> list)
{
    // Width 3 on the listed edges; the path is filled, so each border appears as a solid bar.
    return new ShapeSample([list](QRectF r) { return EdgeBorder { 3, list }.path(r); });
}

QWidget *shapesPage()
{
    using Edge = EdgeBorder::Edge;
    return columnOf({
        caption(QStringLiteral("RoundedCorner: all · top · bottom · top left + bottom right · none")),
        rowOf({ rounded(Corner::all), rounded(Corner::top), rounded(Corner::bottom),
                  rounded(Corner { Corner::topLeft, Corner::bottomRight }), rounded(Corner()) },
            8),
        caption(QStringLiteral("EdgeBorder: top + bottom · leading · trailing + bottom · all four")),
        rowOf({ edges({ Edge::top, Edge::bottom }), edges({ Edge::leading }), edges({ Edge::trailing, Edge::bottom }),
                  edges({ Edge::top, Edge::leading, Edge::bottom, Edge::trailing }) },
            8),
    });
}

} // namespace

KX_GALLERY_PAGE(30, "Shapes", shapesPage);
