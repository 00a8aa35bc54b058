#include "design/scroll/ScrollUpScrollView.h"

#include "platform/async/Clock.h"
#include "platform/async/Detach.h"

#include <QHideEvent>
#include <QScrollBar>

namespace kx::design {

ScrollUpScrollView::ScrollUpScrollView(const Content &content, QWidget *parent)
    : QScrollArea(parent)
    , m_proxy(this)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    if (content)
        setWidget(content(m_proxy));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollUpScrollView::followScrollBars);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ScrollUpScrollView::followScrollBars);
}

ScrollUpScrollView::~ScrollUpScrollView()
{
    m_hideTask.cancel();
}

void ScrollUpScrollView::followScrollBars()
{
    setScrollOffset(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void ScrollUpScrollView::setScrollOffset(const QPointF &offset)
{
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    if (offset.y() > showThreshold) {
        writeFlag(true);
        m_hideTask.cancel();
        m_hideTask = CancelToken::make();
        hideLater(m_hideTask);
    } else {
        writeFlag(false);
        m_hideTask.cancel();
    }
}

void ScrollUpScrollView::writeFlag(bool show)
{
    m_isShowScrollUp = show;
    emit isShowScrollUpChanged(show);
}

void ScrollUpScrollView::hideLater(CancelToken token)
{
    // A cancelled sleep ends the task early and leaves the flag alone.
    detach(
        this, Clock::shared().sleep(hideDelay, token),
        [this, token] {
            if (!token.isCancelled())
                writeFlag(false);
        },
        "scroll-up hide");
}

void ScrollUpScrollView::hideEvent(QHideEvent *event)
{
    // Leaving the screen drops the pending hide and leaves the flag as it is. A window
    // that is only minimised keeps the view on its screen.
    if (!event->spontaneous())
        m_hideTask.cancel();
    QScrollArea::hideEvent(event);
}

} // namespace kx::design
