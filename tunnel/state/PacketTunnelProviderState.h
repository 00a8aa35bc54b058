#pragma once

#include "api/facade/APIManager.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/CancelToken.h"
#include "tunnel/config/ProviderConfig.h"
#include "tunnel/message/OpenVPNMessageResponse.h"
#include "tunnel/step/OpenVPNConnectStep.h"
#include "tunnel/storage/KeychainStorage.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace kx {

/// What the extension's packet-tunnel provider keeps between its entry
/// points, its connect loop and the adapter's callbacks, with the debug log
/// they all write through and the two ways of ending the tunnel.
///
/// Everything runs on the extension's one event-loop thread, so the fields
/// need no lock; the adapter's callbacks are delivered on that thread too.
/// The provider derives from this and supplies how the tunnel is cancelled.
class PacketTunnelProviderState : public QObject {
    Q_OBJECT
public:
    explicit PacketTunnelProviderState(QObject *parent = nullptr);
    ~PacketTunnelProviderState() override;

    /// Writes "[Log] <text>" to the extension's log channel, only while a
    /// configuration with the debug flag on is held.
    void log(const QString &text) const;

    /// Ends the tunnel for good: status stop, "stop" in the status file (every
    /// later start cancels at once until the application deletes it), then the
    /// tunnel is cancelled without an error.
    void completeStop();

    /// Cancels the running connect-loop task, if any, and forgets it.
    void cancelTask();

    /// Cancels the tunnel through the tunnel host; `error` is null for a
    /// cancellation without an error.
    virtual void cancelTunnelWithError(std::exception_ptr error) = 0;

    /// The stop request's completion, called at the adapter's disconnected event.
    std::function<void()> stopHandler;
    /// The configuration read at the last start.
    std::optional<ProviderConfig> config;
    /// The web-API facade: the process's shared instance.
    APIManager &apiManager = APIManager::shared();
    /// Reconnecting events since the last connected or disconnected event.
    std::int64_t reconnectCount = 0;
    /// The connect-loop task, by its cancel token; absent when none is held.
    /// A loop that ended normally stays here until cancelTask().
    std::optional<CancelToken> task;
    /// The connect loop's step machine, reused for every run.
    OpenVPNConnectStep step;
    /// The state answered to the application's "status" message.
    std::optional<OpenVPNMessageResponse> status;
    /// The connection details of the last info step.
    std::optional<ConnectModel> connectInfo;
    /// The service's session must be reported ended before giving up.
    bool isNeedTerminated = false;
    /// Token and status files; the web API's token storage.
    KeychainStorage keychain;
};

} // namespace kx
