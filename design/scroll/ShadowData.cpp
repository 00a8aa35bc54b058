/*
 * Draws a widget's drop shadow in a separate widget stacked under it in the same parent. The
 * shadow filters the view's events. Size, show, palette and style changes re-render the view and
 * rebuild the blurred image through shadowOf. Moves, hides, reparenting and restacking only
 * reposition it through follow. A dynamic property on the view names its current shadow, so
 * shadow() can delete the previous one before installing a new one.
 */
#include "design/scroll/ShadowData.h"

#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>

// Qt's own blur, the one its drop-shadow effect uses (exported by Qt Widgets).
void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace kx::design {

namespace {

/// The view's property that names its shadow.
constexpr const char *shadowKey = "kx_dropShadow";

} // namespace

DropShadow::DropShadow(QWidget *view, const ShadowData &data)
    : m_view(view)
    , m_data(data)
{
    // Mouse events go to whatever lies beneath, so the shadow never takes input meant for the
    // view's neighbours.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    // The shadow ends up in the view's parent, not in the view, so it has to delete itself when
    // the view goes.
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

DropShadow::~DropShadow()
{
    // The property may name a different shadow; only an entry naming this one is cleared.
    if (m_view && m_view->property(shadowKey).value<QObject *>() == this)
        m_view->setProperty(shadowKey, QVariant());
}

void DropShadow::setData(const ShadowData &data)
{
    m_data = data;
    refresh();
}

QImage DropShadow::shadowOf(const QImage &picture, const ShadowData &data, QPoint *origin)
{
    // Example: a 100x50 picture with offset (0,4) and radius 8 gives bounds x -8..108 and y
    // -4..62. That is 116x66, and the origin is (-8,-4).
    const QPointF offset(data.x, data.y);
    const QRectF source(QPointF(0, 0), picture.deviceIndependentSize());
    // The area QGraphicsDropShadowEffect pads its source to; the blur depends on it.
    const QRect bounds
        = source.united(source.translated(offset).adjusted(-data.radius, -data.radius, data.radius, data.radius))
              .toAlignedRect();
    if (origin)
        *origin = bounds.topLeft();
    const qreal ratio = picture.devicePixelRatio();
    // Sized in device pixels so a high-DPI picture keeps its resolution, e.g. 116x66 at ratio 2
    // gives 232x132.
    QImage shape((QSizeF(bounds.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(ratio);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode copies the picture's alpha as it is. The picture is drawn at the offset
        // minus the bounds' corner, e.g. (0,4) - (-8,-4) = (8,8).
        painter.drawImage(offset - QPointF(bounds.topLeft()), picture);
    }
    QImage blurred(shape.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(ratio);
    blurred.fill(0);
    {
        QPainter painter(&blurred);
        // With alphaOnly set, only coverage is blurred; the colour is applied next.
        qt_blurImage(&painter, shape, data.radius, false, true);
    }
    QPainter painter(&blurred);
    // SourceIn keeps the blurred alpha and gives every pixel the shadow colour, scaled by that
    // alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(blurred.rect(), data.color);
    return blurred;
}

void DropShadow::refresh()
{
    // Grabbing the view delivers its pending resize, which asks for a refresh again.
    if (!m_view || m_refreshing)
        return;
    // The rollback clears the flag on every way out of this function.
    const QScopedValueRollback guard(m_refreshing, true);
    // A fully transparent colour or an empty view leaves a null image, and follow then hides the
    // shadow.
    if (m_data.color.alpha() == 0 || m_view->size().isEmpty()) {
        m_shadow = QImage();
    } else {
        // The view's own look, without this shadow under it.
        const qreal ratio = m_view->devicePixelRatioF();
        QImage picture((QSizeF(m_view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        // What the view paints itself, without the parent's background behind it.
        m_view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        m_shadow = shadowOf(picture, m_data, &m_origin);
    }
    // Runs even when nothing was drawn, so geometry and visibility match the new image.
    follow();
    update();
}

void DropShadow::follow()
{
    if (!m_view)
        return;
    QWidget *parent = m_view->parentWidget();
    // Qt hides a widget when it is reparented; setVisible below shows it again when due.
    if (parentWidget() != parent) {
        hide();
        setParent(parent);
    }
    if (!parent)
        return; // no room around a window for its shadow
    const QSize size = m_shadow.isNull() ? QSize() : m_shadow.deviceIndependentSize().toSize();
    // m_origin is in the view's coordinates, so adding the view's position places the shadow in
    // the shared parent.
    setGeometry(QRect(m_view->pos() + m_origin, size));
    // Restacked on every call so the view stays drawn above its shadow.
    stackUnder(m_view);
    // isHidden rather than isVisible: a view hidden only because an ancestor is not shown still
    // gets its shadow marked visible.
    setVisible(!m_view->isHidden() && !m_shadow.isNull());
}

bool DropShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            refresh();
            break;
        case QEvent::Move:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    // The filter never consumes an event, so the view still handles every event itself.
    return QWidget::eventFilter(watched, event);
}

void DropShadow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_shadow);
}

DropShadow *shadow(QWidget *view, const ShadowData &data)
{
    // Deleting the old shadow first lets its destructor clear the property before the new one is
    // stored. Deleting null does nothing.
    delete view->property(shadowKey).value<QObject *>();
    auto *drop = new DropShadow(view, data);
    view->setProperty(shadowKey, QVariant::fromValue<QObject *>(drop));
    // The constructor only places the shadow; this call draws its first image.
    drop->refresh();
    return drop;
}

} // namespace kx::design
