#pragma once

#include <QWidget>

namespace kx::design {

/// An empty child view that, right after the current pass of the event loop, restyles the
/// application's first window (whichever window shows the view): close and minimise
/// buttons shown, the zoom (maximise) button hidden, and no title shown.
class WindowController : public QWidget {
    Q_OBJECT
public:
    explicit WindowController(QWidget *parent);

    /// The application's first top-level window, in the order the windows were created;
    /// null when there is none.
    static QWidget *firstWindow();
    /// Restyles `window`. The buttons are changed only when the window has all three
    /// standard buttons; the title is hidden in any case.
    static void restyle(QWidget *window);
    /// Whether the window carries the close, minimise and zoom buttons.
    static bool hasStandardButtons(Qt::WindowFlags flags);
};

/// Attaches a WindowController to `view`; returns `view`.
QWidget *configureWindowLayout(QWidget *view);

} // namespace kx::design
