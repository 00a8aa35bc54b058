#pragma once

#include "api/models/session/ConnectModel.h"
#include "platform/async/CancelToken.h"
#include "platform/hostlink/VPNStatus.h"
#include "tunnel/message/OpenVPNMessageRequest.h"
#include "tunnel/message/OpenVPNMessageResponse.h"
#include "vpn/types/VPNType.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// What a connect attempt needs of the VPN manager.
class VPNControl {
public:
    virtual ~VPNControl() = default;

    /// Stops and removes both kinds. VPNStopError (with the host's error as its cause) when a stop or
    /// removal failed: the VPN in use then stays.
    virtual QCoro::Task<void> disconnect() = 0;
    /// Quit: the stops of both kinds, `first` first, written to the host at once, before any answer is
    /// awaited; then on-demand off and the profiles removed, best effort. Asks the host nothing first, and
    /// fails for nothing: the caller bounds the wait.
    virtual QCoro::Task<void> stopForQuit(VPNType first) = 0;
    /// The token ends the host calls of a load, a connect or a message at once (the attempt's cancel).
    virtual QCoro::Task<void> load(bool isOpenVPN, ConnectModel connectInfo, QString subID,
        std::optional<QByteArray> cryptionKey, CancelToken token)
        = 0;
    virtual QCoro::Task<void> connect(bool isOpenVPN, CancelToken token) = 0;
    virtual QCoro::Task<std::optional<OpenVPNMessageResponse>> openVPNMessage(
        OpenVPNMessageRequest request, CancelToken token)
        = 0;
    virtual QCoro::Task<std::optional<VPNStatus>> getStatus(bool isOpenVPN) = 0;
    virtual QCoro::Task<void> stopAndRemove(bool isOpenVPN) = 0;

    virtual bool isNeedTerminated() const = 0;
    virtual void setIsNeedTerminated(bool on) = 0;
    virtual bool isDebugMode() const = 0;
};

} // namespace kx
