/*
 * Cancels once: later calls change nothing and emit no signal.
 */
#include "platform/async/CancelToken.h"

namespace kx {

void CancelSource::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

} // namespace kx
