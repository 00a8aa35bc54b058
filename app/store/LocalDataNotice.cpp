/*
 * Keeps one process-wide notice, created on first use and never deleted; raise overwrites the kept
 * path, and take reports and clears the pending flag.
 */
#include "app/store/LocalDataNotice.h"

namespace kx {

LocalDataNotice &LocalDataNotice::shared()
{
    static LocalDataNotice *notice = new LocalDataNotice;
    return *notice;
}

void LocalDataNotice::raise(const QString &keptPath)
{
    m_keptPath = keptPath;
    m_pending = true;
    emit raised();
}

bool LocalDataNotice::take()
{
    const bool was = m_pending;
    m_pending = false;
    return was;
}

} // namespace kx
