/*
 * Opens once, emitting opened() at most once; wait() suspends on that signal only while closed.
 */
#include "platform/async/Latch.h"

#include <QCoroSignal>

namespace kx {

void Latch::open()
{
    if (m_open)
        return;
    m_open = true;
    emit opened();
}

QCoro::Task<void> Latch::wait()
{
    if (!m_open)
        co_await qCoro(this, &Latch::opened);
}

} // namespace kx
