#pragma once

#include "api/models/session/ConnectModel.h"
#include "platform/async/CancelToken.h"
#include "platform/hostlink/VPNStatus.h"
#include "tunnel/message/OpenVPNMessageRequest.h"
#include "tunnel/message/OpenVPNMessageResponse.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// What a connect attempt needs of the VPN manager.
class VPNControl {
public:
    virtual ~VPNControl() = default;

    virtual QCoro::Task<void> disconnect() = 0;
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
