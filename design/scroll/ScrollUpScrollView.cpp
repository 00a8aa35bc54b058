#include "design/scroll/ScrollUpScrollView.h"

#include "platform/async/Clock.h"

#include <QHideEvent>
#include <QPointer>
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
    // Fire and forget: the task ends on its own, early when the token is cancelled.
    [](QPointer<ScrollUpScrollView> self, CancelToken token) -> QCoro::Task<void> {
        try {
            co_await Clock::shared().sleep(hideDelay, token);
        } catch (const CancellationError &) {
            // A cancelled hide leaves the flag alone.
            co_return;
        }
        if (self && !token.isCancelled())
            self->writeFlag(false);
    }(QPointer<ScrollUpScrollView>(this), token);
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
