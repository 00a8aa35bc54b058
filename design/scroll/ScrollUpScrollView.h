#pragma once

#include "design/scroll/ScrollProxy.h"
#include "platform/async/CancelToken.h"

#include <QPointF>
#include <QScrollArea>

#include <chrono>
#include <functional>

namespace kx::design {

/// A vertical scroll view that says when a scroll-to-top control should show: on while
/// the content is scrolled more than 300 points down, off again 2 seconds after the
/// scroll position last changed, or at once back within 300 points of the top. It draws
/// no control and never scrolls by itself; its content gets a ScrollProxy to scroll with.
class ScrollUpScrollView : public QScrollArea {
    Q_OBJECT
public:
    using Content = std::function<QWidget *(const ScrollProxy &)>;

    static constexpr double showThreshold = 300;
    static constexpr std::chrono::seconds hideDelay{2};

    explicit ScrollUpScrollView(const Content &content, QWidget *parent = nullptr);
    ~ScrollUpScrollView() override;

    /// The last value written to the flag (false before the first write).
    bool isShowScrollUp() const { return m_isShowScrollUp; }
    /// The last scroll position: how far the content is scrolled right and down.
    QPointF scrollOffset() const { return m_scrollOffset; }

signals:
    /// The flag's owner's copy is written: on every change of the scroll position, also
    /// when the value stays the same, and when the pending hide fires.
    void isShowScrollUpChanged(bool show);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void followScrollBars();
    void setScrollOffset(const QPointF &offset);
    void writeFlag(bool show);
    void hideLater(CancelToken token);

    ScrollProxy m_proxy;
    QPointF m_scrollOffset;
    bool m_isShowScrollUp = false;
    CancelToken m_hideTask;
};

} // namespace kx::design
