/*
 * One-shot flag: opened() fires once, and wait() returns immediately once open.
 */
#include "platform/hostlink/Latch.h"

#include <QCoroSignal>

namespace kx::hostlink {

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

} // namespace kx::hostlink
