/*
 * Sets a scroll area's vertical bar to a child's top edge within the content, or to zero. Both
 * calls do nothing once the area is destroyed.
 */
#include "design/scroll/ScrollProxy.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kx::design {

void ScrollProxy::scrollTo(QWidget *child) const
{
    if (!m_area || !child || !m_area->widget() || !m_area->widget()->isAncestorOf(child))
        return;
    const QPoint top = child->mapTo(m_area->widget(), QPoint(0, 0));
    m_area->verticalScrollBar()->setValue(top.y());
}

void ScrollProxy::scrollToTop() const
{
    if (m_area)
        m_area->verticalScrollBar()->setValue(0);
}

} // namespace kx::design
