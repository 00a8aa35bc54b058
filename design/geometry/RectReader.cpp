#include "design/geometry/RectReader.h"

#include <QEvent>
#include <QTimer>

namespace kx::design {

RectReader::RectReader(QWidget *view, QWidget *space, std::function<void(QRectF)> onChange)
    : QObject(view)
    , m_view(view)
    , m_space(space)
    , m_onChange(std::move(onChange))
{
    // The frame in the space also changes when an ancestor between the two moves.
    for (QWidget *w = view; w && w != space; w = w->parentWidget())
        w->installEventFilter(this);
}

QRectF RectReader::frame() const
{
    const QPoint topLeft = m_view->mapToGlobal(QPoint(0, 0));
    const QPoint origin = m_space ? m_space->mapFromGlobal(topLeft) : topLeft;
    return QRectF(origin, m_view->size());
}

void RectReader::publish()
{
    const QRectF now = frame();
    if (now == m_published)
        return;
    m_published = now;
    if (m_onChange)
        m_onChange(now);
}

bool RectReader::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_view) {
            // The view may be gone by then: a deleted view has no frame to report.
            QTimer::singleShot(appearDelayMs, this, [this] {
                if (m_onChange)
                    m_onChange(frame());
            });
        }
        publish();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        publish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

RectReader *getRect(QWidget *view, QWidget *space, std::function<void(QRectF)> onChange)
{
    return new RectReader(view, space, std::move(onChange));
}

} // namespace kx::design
