#pragma once

#include "design/layout/NavigationPath.h"

#include <QPointer>
#include <QStackedWidget>

namespace kx::design {

/// Shows a root screen and, above it, one screen per value of a navigation path. The
/// screens come from the destinations registered inside the root (and inside screens
/// already shown); a value nobody offers a screen for shows an empty screen.
class NavigationStack : public QStackedWidget {
    Q_OBJECT
public:
    /// Follows `path` (not owned) in both directions.
    NavigationStack(NavigationPath *path, QWidget *root, QWidget *parent = nullptr);

    NavigationPath *path() const { return m_path; }
    QWidget *root() const { return m_root; }
    /// The screens shown above the root, bottom first.
    QList<QWidget *> destinations() const;

    /// Pushes a value onto the path.
    void push(const QVariant &value);
    /// Pops the top screen; its value leaves the path.
    void pop();

    /// The stack that shows `view`, if any.
    static NavigationStack *enclosing(QWidget *view);

private:
    void follow();
    QWidget *build(const QVariant &value) const;

    QPointer<NavigationPath> m_path;
    QWidget *m_root;
    QList<QVariant> m_shown;
};

} // namespace kx::design
