#pragma once

#include <QPointer>

class QScrollArea;
class QWidget;

namespace kx::design {

/// What the content of a scroll view is given to scroll it: to any of its children,
/// or back to the top.
class ScrollProxy {
public:
    explicit ScrollProxy(QScrollArea *area) : m_area(area) { }

    /// Scrolls so that `child` (a widget inside the content) is at the top of the view,
    /// as far as the content allows.
    void scrollTo(QWidget *child) const;
    void scrollToTop() const;

private:
    QPointer<QScrollArea> m_area;
};

} // namespace kx::design
