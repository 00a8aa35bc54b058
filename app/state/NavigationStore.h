#pragma once

#include "app/state/Navigation.h"

#include <QList>
#include <QObject>
#include <optional>

namespace kx {

/// The stack of a navigation area: `path` is what the stack shows above its root
/// (the view writes it back when the user goes back), `history` every
/// destination pushed through the store, oldest first.
class NavigationStore : public QObject {
    Q_OBJECT
public:
    explicit NavigationStore(QObject *parent = nullptr);

    const QList<Navigation> &path() const { return m_path; }
    void setPath(QList<Navigation> path);
    const QList<Navigation> &history() const { return m_history; }
    void setHistory(QList<Navigation> history);
    /// The last entry of the history, or nothing.
    std::optional<Navigation> current() const;

    void push(const Navigation &destination);
    /// Drops the top of the path (and of the history); nothing on an empty path.
    void dismiss();
    /// Empties the path, then the history.
    void pushRoot();

signals:
    void pathChanged();
    void historyChanged();

private:
    QList<Navigation> m_path;
    QList<Navigation> m_history;
};

} // namespace kx
