/*
 * Mirrors a NavigationPath as widgets. Index 0 holds the root, and index i holds the screen for
 * path value i-1. push and pop only edit the path. The path's changed signal runs follow, which
 * compares the path with m_shown and rebuilds from the first value that differs. Each new screen
 * comes from the NavigationDestinations found among the children of widgets already in the stack,
 * searched from the top down.
 */
#include "design/layout/NavigationStack.h"

#include "design/layout/NavigationDestinations.h"

namespace kx::design {

NavigationStack::NavigationStack(NavigationPath *path, QWidget *root, QWidget *parent)
    : QStackedWidget(parent)
    , m_path(path)
    , m_root(root)
{
    addWidget(m_root);
    if (m_path)
        connect(m_path, &NavigationPath::changed, this, &NavigationStack::follow);
    // Builds screens for any values the path already holds when the stack is created.
    follow();
}

QList<QWidget *> NavigationStack::destinations() const
{
    QList<QWidget *> screens;
    for (int i = 1; i < count(); ++i)
        screens.append(widget(i));
    return screens;
}

void NavigationStack::push(const QVariant &value)
{
    if (m_path)
        m_path->append(value);
}

void NavigationStack::pop()
{
    if (m_path)
        m_path->removeLast();
}

NavigationStack *NavigationStack::enclosing(QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        // The search starts at the parent, so a stack passed in finds an outer stack, not itself.
        if (auto *stack = qobject_cast<NavigationStack *>(w))
            return stack;
    }
    return nullptr;
}

void NavigationStack::follow()
{
    const QList<QVariant> values = m_path ? m_path->values() : QList<QVariant>();
    // Keep the screens whose values still lead the path; rebuild from the first change.
    qsizetype keep = 0;
    // Example: with [a,b,c] shown and the path now [a,x], keep ends at 1, so c and b are removed
    // and x is built.
    while (keep < m_shown.size() && keep < values.size() && m_shown[keep] == values[keep])
        ++keep;
    while (m_shown.size() > keep) {
        // The top screen sits at index m_shown.size(), one above its value's position, because the
        // root takes index 0.
        QWidget *screen = widget(int(m_shown.size()));
        removeWidget(screen);
        screen->deleteLater();
        m_shown.removeLast();
    }
    for (qsizetype i = keep; i < values.size(); ++i) {
        // Screens are added one at a time, so a screen just built can already supply the
        // registration for the next value.
        addWidget(build(values[i]));
        m_shown.append(values[i]);
    }
    // An empty path leaves only the root, which becomes current.
    setCurrentIndex(count() - 1);
}

QWidget *NavigationStack::build(const QVariant &value) const
{
    // The nearest registration wins: screens above the root first.
    for (int i = count() - 1; i >= 0; --i) {
        QList<NavigationDestinations *> registries = widget(i)->findChildren<NavigationDestinations *>();
        for (const NavigationDestinations *registry : registries) {
            if (registry->handles(value.metaType())) {
                if (QWidget *screen = registry->build(value))
                    return screen;
            }
        }
    }
    // A fallback screen keeps widget indices in step with m_shown.
    return new QWidget;
}

} // namespace kx::design
