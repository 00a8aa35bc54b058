#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace kx::design {

class NavigationPath;
class NavigationStack;

/// A screen in a navigation stack that keeps its own path, on a background colour that
/// covers the whole widget, safe area included; the content fills the stack. The path
/// starts empty; screens inside push onto it through NavigationStack::enclosing().
class NavigationLayout : public QWidget {
    Q_OBJECT
public:
    /// `content` is called exactly once, here. `isFullBackground` is kept but changes
    /// nothing: the background always covers the whole widget.
    NavigationLayout(const QColor &backgroundColor, bool isFullBackground, const std::function<QWidget *()> &content,
        QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    bool isFullBackground() const { return m_isFullBackground; }
    QWidget *content() const { return m_content; }
    NavigationStack *stack() const { return m_stack; }
    NavigationPath *path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_isFullBackground;
    QWidget *m_content;
    NavigationPath *m_path;
    NavigationStack *m_stack;
};

} // namespace kx::design
