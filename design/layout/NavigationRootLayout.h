#pragma once

#include "design/layout/NavigationPath.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace kx::design {

class NavigationStack;

/// A screen in a navigation stack bound to a caller's path, on a background colour: the
/// content keeps its own size, centred. The widget's contents margins are its safe area
/// (for example the height of a title bar the window draws over its content): with
/// `isFullBackground` the colour also covers them, otherwise it stops at their edges.
class NavigationRootLayout : public QWidget {
    Q_OBJECT
public:
    /// `content` is called exactly once, here.
    NavigationRootLayout(NavigationPath *path, const QColor &backgroundColor, bool isFullBackground,
        const std::function<QWidget *()> &content, QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool isFullBackground() const { return m_isFullBackground; }
    void setFullBackground(bool full);

    QWidget *content() const { return m_content; }
    NavigationStack *stack() const { return m_stack; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_isFullBackground;
    QWidget *m_content;
    NavigationStack *m_stack;
};

} // namespace kx::design
