#pragma once

#include <QCoroTask>
#include <QObject>

namespace kx {

/// A one-shot event that coroutines await: open() releases every waiter once.
///
/// QCoro resumes signal waiters through a queued call; a signal that fires
/// twice before the first call arrives makes the second resume a coroutine
/// that has moved on. A latch emits its signal exactly once, so waiting on it
/// is safe. Keep the latch alive (for example in a shared pointer) while waiting.
class Latch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void open();
    bool isOpen() const { return m_open; }
    /// Returns once the latch is open (at once when it already is).
    QCoro::Task<void> wait();

signals:
    void opened();

private:
    bool m_open = false;
};

} // namespace kx
