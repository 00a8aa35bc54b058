#include "design/window/WindowAccessor.h"

#include <QLayout>
#include <QTimer>

#include <cmath>

namespace kx::design {

WindowAccessor::WindowAccessor(Callback callback, QWidget *parent)
    : QWidget(parent)
    , m_callback(std::move(callback))
{
    // It draws nothing and takes no input; it only needs a place in the widget tree.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // Queued with this view as context: a view deleted in the meantime calls nothing.
    QTimer::singleShot(0, this, &WindowAccessor::handOver);
}

void WindowAccessor::handOver()
{
    // A view outside any window is its own top-level widget, one that was never made
    // into a window of the desktop.
    QWidget *host = window();
    if (host == this || !host->windowHandle() || !m_callback)
        return;
    m_callback(host);
}

QWidget *onWindow(QWidget *view, WindowAccessor::Callback callback)
{
    new WindowAccessor(std::move(callback), view);
    return view;
}

QWidget *windowMinSize(QWidget *view, double width, double height)
{
    const QSize size(int(std::ceil(width)), int(std::ceil(height)));
    view->setMinimumSize(size);
    return onWindow(view, [size](QWidget *window) {
        // The window's layout may still hold the limits of content that just left.
        if (window->layout())
            window->layout()->activate();
        window->resize(size);
    });
}

} // namespace kx::design
