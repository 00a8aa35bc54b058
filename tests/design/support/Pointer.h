/*
 * Builds synthetic mouse, enter and leave events and delivers them with QApplication::sendEvent
 * directly to one widget. Most helpers take a position in the widget's own coordinates and derive
 * the screen position from it. mouseAtGlobal instead maps a fixed screen point into the widget
 * when the event is sent. click chains press and release, by default at the widget's centre.
 */
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

// Pointer events sent straight to a widget, in its own coordinates.
namespace kxtest {

inline void mouse(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // The changed button is always the left one; buttons gives what is held after the event: left
    // for a press, none for a release.
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget *w, QPointF at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

inline void move(QWidget *w, QPointF at)
{
    // No button changes while the left stays held, so a move is seen as a drag.
    QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The same events placed by a screen position, for widgets that move under the pointer.
inline void mouseAtGlobal(
    QWidget *w, QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The local position is computed when the event is built, so a widget that has moved gets a
    // shifted local point for the same screen point.
    QMouseEvent event(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void release(QWidget *w, QPointF at)
{
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void click(QWidget *w, QPointF at)
{
    press(w, at);
    release(w, at);
}

inline void click(QWidget *w)
{
    // For a 360 × 50 widget this clicks at (180, 25).
    click(w, QPointF(w->width() / 2.0, w->height() / 2.0));
}

inline void enter(QWidget *w)
{
    const QPointF at(1, 1);
    QEnterEvent event(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
}

inline void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

} // namespace kxtest
