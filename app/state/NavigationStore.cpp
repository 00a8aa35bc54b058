/*
 * Holds a navigation area's path and history, emitting each list's change signal after writing it;
 * push and dismiss move both lists together, while setPath lets the view rewrite the path alone.
 */
#include "app/state/NavigationStore.h"

namespace kx {

NavigationStore::NavigationStore(QObject *parent)
    : QObject(parent)
{ }

void NavigationStore::setPath(QList<Navigation> path)
{
    m_path = std::move(path);
    emit pathChanged();
}

void NavigationStore::setHistory(QList<Navigation> history)
{
    m_history = std::move(history);
    emit historyChanged();
}

std::optional<Navigation> NavigationStore::current() const
{
    if (m_history.isEmpty())
        return std::nullopt;
    return m_history.last();
}

void NavigationStore::push(const Navigation &destination)
{
    m_path.append(destination);
    emit pathChanged();
    m_history.append(destination);
    emit historyChanged();
}

void NavigationStore::dismiss()
{
    if (m_path.isEmpty())
        return;
    m_path.removeLast();
    emit pathChanged();
    // The history can be shorter than the path after setPath or setHistory, so it is checked on
    // its own.
    if (!m_history.isEmpty()) {
        m_history.removeLast();
        emit historyChanged();
    }
}

void NavigationStore::pushRoot()
{
    setPath({});
    setHistory({});
}

} // namespace kx
