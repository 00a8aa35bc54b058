#pragma once

#include "platform/hostlink/ProviderStart.h"

#include <QByteArray>
#include <QCoroTask>
#include <functional>
#include <optional>

namespace kx::hostlink {

/// What a tunnel provider implements. ProviderLink calls these on its own
/// thread when the host asks; every completion must be called at most once,
/// on that thread. Ending the process instead of calling a stop completion is
/// allowed: the host takes the exit as the end of the stop.
class ProviderDelegate {
public:
    virtual ~ProviderDelegate() = default;

    /// Starts the tunnel. Returning means the start completed; throwing fails
    /// it (a PlatformError passes through as is, any other std::exception is
    /// reported as ProviderError::startFailed with its text).
    virtual QCoro::Task<void> startTunnel(const ProviderStart &start) = 0;

    /// Stops the tunnel for `reason` (a StopReason value) and calls `completion`.
    virtual void stopTunnel(int reason, std::function<void()> completion) = 0;

    /// A message from the application; `completion` takes the reply bytes or
    /// nothing for no reply data.
    virtual void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion)
        = 0;

    /// The machine is about to sleep; call `completion` when ready for it.
    virtual void sleep(std::function<void()> completion) = 0;

    /// The machine woke up.
    virtual void wake() = 0;
};

} // namespace kx::hostlink
