#pragma once

#include <QCoroTask>
#include <QObject>

namespace kx {

/// Holds back the opening of every local store file while the application starts: the window's
/// first frame comes before any SQLite work. While held, a store made is not opened, and its
/// fetches and saves wait for the release. Not held unless asked to.
class StoreOpening : public QObject {
    Q_OBJECT
public:
    static StoreOpening &shared();

    void hold();
    /// The waiting calls go on; nothing is held after this.
    void release();
    bool isHeld() const { return m_held; }
    /// Ends at once unless held, else at the release.
    QCoro::Task<void> whenReleased();

signals:
    void released();

private:
    bool m_held = false;
};

} // namespace kx
