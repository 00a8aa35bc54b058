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
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowMinimizeButtonHint;
        flags &= ~Qt::WindowMaximizeButtonHint;
        // Changed in place: setWindowFlags() would hide a shown window.
        window->overrideWindowFlags(flags);
        if (QWindow *handle = window->windowHandle())
            handle->setFlags(flags);
    }
    // The decoration shows no title; the window keeps its name for the desktop through
    // its application name.
    window->setWindowTitle(QString());
}

QWidget *configureWindowLayout(QWidget *view)
{
    new WindowController(view);
    return view;
}

} // namespace kx::design
