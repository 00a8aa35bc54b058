#pragma once

#include "platform/tunneld/Caller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

namespace kx::tunneld {

/// One area of the tunnel host's work (the tunnel profiles, the personal VPN).
/// The host routes every request whose name the module lists to handle().
class HostModule {
public:
    virtual ~HostModule() = default;

    /// The request names this module answers, for example "personal.save".
    virtual QStringList requestNames() const = 0;

    /// Answers one request of `caller`. Returns the reply's result or throws
    /// kx::PlatformError; the module checks the caller's access itself.
    virtual QCoro::Task<QJsonObject> handle(QString name, QJsonObject body, Caller caller) = 0;

    /// The machine is about to sleep / has woken up. The host waits for
    /// willSleep() before letting the machine sleep.
    virtual QCoro::Task<void> willSleep() { co_return; }
    virtual void didWake() { }
};

} // namespace kx::tunneld
