#pragma once

#include <QWidget>

#include <functional>

namespace kx::design {

/// An empty child view that hands the window showing it to a callback, once, right after
/// the current pass of the event loop (by then the view has normally been put into its
/// window). A view that is gone, or in no window, by then calls nothing, now or later.
class WindowAccessor : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(QWidget *window)>;

    WindowAccessor(Callback callback, QWidget *parent);

private:
    void handOver();

    Callback m_callback;
};

/// Attaches a WindowAccessor with that callback to `view`; returns `view`.
QWidget *onWindow(QWidget *view, WindowAccessor::Callback callback);

/// Gives `view` a minimum size of `width` by `height` points and sets the content size of
/// the window that shows it to exactly that, once; returns `view`. A later resize of the
/// window by other means is kept.
QWidget *windowMinSize(QWidget *view, double width, double height);

} // namespace kx::design
