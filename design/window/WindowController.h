#pragma once

#include <QWidget>

namespace kx::design {

/// An empty child view that, right after the current pass of the event loop, restyles the
/// application's first window (whichever window shows the view): close and minimise
/// buttons shown, the zoom (maximise) button hidden, and no title in the decoration.
class WindowController : public QWidget {
    Q_OBJECT
public:
    explicit WindowController(QWidget *parent);

    /// The application's first top-level window, in the order the windows were created;
    /// null when there is none.
    static QWidget *firstWindow();
    /// Restyles `window`. The buttons are changed only when the window has all three
    /// standard buttons; the decoration's title is dropped wherever the window's decoration
    /// is customised (always after a button change). The window's title text is kept.
    static void restyle(QWidget *window);
    /// Whether the window carries the close, minimise and zoom buttons.
    static bool hasStandardButtons(Qt::WindowFlags flags);
};

/// Attaches a WindowController to `view`; returns `view`.
QWidget *configureWindowLayout(QWidget *view);

} // namespace kx::design
