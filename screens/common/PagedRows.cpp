#include "screens/common/PagedRows.h"

#include "screens/common/DotIndicator.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kx {

PagedRows::PagedRows(QScrollArea &area, QWidget *&stack, QList<QWidget *> &rows)
    : m_area(area)
    , m_stack(stack)
    , m_rows(rows)
{ }

void PagedRows::setPageIndicator(bool show)
{
    if (show == bool(m_pageIndicator))
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_stack->layout());
    if (!show) {
        layout->removeWidget(m_pageIndicator);
        m_pageIndicator->deleteLater();
        m_pageIndicator = nullptr;
        return;
    }
    m_pageIndicator = new DotIndicator;
    // Under the last row, above the closing stretch.
    layout->insertWidget(int(m_rows.size()), m_pageIndicator, 0, Qt::AlignHCenter);
}

bool PagedRows::lastRowCameIntoView()
{
    QWidget *last = m_rows.isEmpty() ? nullptr : m_rows.last();
    if (!last) {
        m_lastRowSeen = nullptr;
        return false;
    }
    // Until the scroll area has given the rows their full height they stand squeezed, and the
    // last one would seem in view; the resize that follows checks again.
    if (m_stack->height() < m_stack->sizeHint().height())
        return false;
    QWidget *viewport = m_area.viewport();
    const QRect inView = QRect(last->mapTo(viewport, QPoint(0, 0)), last->size());
    const bool visible = last->isVisibleTo(&m_area) && viewport->rect().intersects(inView);
    if (!visible) {
        if (m_lastRowSeen == last)
            m_lastRowSeen = nullptr;
        return false;
    }
    if (m_lastRowSeen == last)
        return false;
    m_lastRowSeen = last;
    return true;
}

} // namespace kx
