#include "design/window/WindowController.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

namespace kx::design {

WindowController::WindowController(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // Not tied to this view: the restyling concerns the application, not the view.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget *window = firstWindow())
            restyle(window);
    });
}

QWidget *WindowController::firstWindow()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWindow *handle : QGuiApplication::topLevelWindows()) {
        for (QWidget *widget : widgets) {
            if (widget->windowHandle() == handle)
                return widget;
        }
    }
    return nullptr;
}

bool WindowController::hasStandardButtons(Qt::WindowFlags flags)
{
    if ((flags & Qt::WindowType_Mask) != Qt::Window)
        return false;
    if (!(flags & Qt::CustomizeWindowHint))
        return true;
    return flags.testFlags(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

void WindowController::restyle(QWidget *window)
{
    Qt::WindowFlags flags = window->windowFlags();
    if (hasStandardButtons(flags)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        flags &= ~Qt::WindowMaximizeButtonHint;
    }
    // The decoration is asked for no title. An empty title would not do: X11 window managers
    // show the application's name instead. The window keeps its title, which names it for the
    // desktop's task list and for accessibility tools. Where the window's decoration is not
    // customised, dropping the title would also drop its buttons; it is left as it is.
    if (flags.testFlag(Qt::CustomizeWindowHint))
        flags &= ~Qt::WindowTitleHint;
    if (flags == window->windowFlags())
        return;
    // Changed in place: setWindowFlags() would hide a shown window, and would put the title back
    // for a window with buttons.
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

QWidget *configureWindowLayout(QWidget *view)
{
    new WindowController(view);
    return view;
}

} // namespace kx::design
