/*
 * Implements the process-wide hold flag; release() wakes every coroutine waiting in whenReleased()
 * through the released() signal.
 */
#include "app/store/StoreOpening.h"

#include <QCoroSignal>

namespace kx {

StoreOpening &StoreOpening::shared()
{
    static StoreOpening *opening = new StoreOpening;
    return *opening;
}

void StoreOpening::hold()
{
    m_held = true;
}

void StoreOpening::release()
{
    // Releasing twice emits released() only once, so waiters are never woken by a repeated
    // release.
    if (!m_held)
        return;
    m_held = false;
    emit released();
}

QCoro::Task<void> StoreOpening::whenReleased()
{
    if (!m_held)
        co_return;
    co_await qCoro(this, &StoreOpening::released);
}

} // namespace kx
