#pragma once

#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/CancelToken.h"
#include "vpn/connect/ConnectWebApi.h"
#include "vpn/connect/VPNControl.h"
#include "vpn/connect/VPNStartStep.h"
#include "vpn/types/ConnectVPNStatus.h"
#include "vpn/types/VPNType.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

/// Runs the application's connect attempts for one VPN service and reports their outcome through the
/// notifications "Connect_VPN_Status", "Complete_VPN" and "List_Reset". "Connect_VPN_Cancel" stops the
/// running attempt. The object may be destroyed at any time: its attempts are cancelled and cut loose, and
/// each ends at its next resume point without touching the object, the VPN manager or the web API again.
class ConnectVPN : public QObject {
    Q_OBJECT
public:
    using DeviceIDSource = std::function<std::optional<QString>()>;

    /// Production wiring: the shared VPN manager and the shared web-API facade.
    explicit ConnectVPN(QObject *parent = nullptr);
    ConnectVPN(VPNControl &vpnManager, ConnectWebApi &apiManager, DeviceIDSource deviceID, QObject *parent = nullptr);
    ~ConnectVPN() override;

    /// Cancels the running attempt (without waiting for it) and starts a new one; returns at once.
    void connect(VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey);
    void cancel();
    /// Ends the running attempt without a word: it posts nothing more and leaves the VPN as its last finished
    /// step left it, for the caller to stop (logout and quit, which stop the VPN themselves).
    void abandon();

    /// True while any attempt of this object, a replaced one included, has not ended, unless the user
    /// cancelled it or it was ended without a word: such an attempt is over for them, though the stop it ends
    /// with, or the answer to a profile's save, may still be waited for.
    bool isRunning() const;
    /// True while any attempt has not ended, a cancelled one stopping what it set up included.
    bool hasUnfinished() const;
    /// The kind of the newest attempt that has not ended, if any.
    std::optional<VPNType> unfinishedType() const;
    /// The step machine of the attempt started last (each attempt has its own).
    const VPNStartStep &step() const;

    static void postComplete(bool success, const QString &publicIP);

signals:
    /// An attempt started or ended: isRunning() may have changed.
    void runningChanged();

private:
    struct Attempt;

    QCoro::Task<void> runConnectTask(std::shared_ptr<Attempt> attempt);
    QCoro::Task<bool> runState(Attempt &a);
    QCoro::Task<void> runTerminateStep(Attempt &a, QString deviceID);
    QCoro::Task<void> runInfoStep(Attempt &a);
    QCoro::Task<void> runConnectStep(Attempt &a);
    QCoro::Task<void> completeConnect(Attempt &a);
    QCoro::Task<void> runResetStep(Attempt &a);
    QCoro::Task<void> runFailStep(Attempt &a);
    QCoro::Task<void> stopAfterCancel(Attempt &a);
    QCoro::Task<void> dispatchError(Attempt &a, std::exception_ptr error);
    QCoro::Task<void> handleError(Attempt &a, std::exception_ptr error, std::optional<QString> message,
        std::optional<ErrorReportType> reportType);
    QCoro::Task<void> abortAttempt(Attempt &a, std::exception_ptr error);

    void observeCancel();
    /// Ends the attempt (by unwinding it) when it was replaced or its owner is gone. Called after every
    /// co_await before the attempt touches this object again.
    static void ensureCurrent(const Attempt &a);
    void postStatus(ConnectVPNStatus status, const QVariantMap &userInfo = {});
    void log(const QString &text);

    std::shared_ptr<ConnectWebApi> m_ownedApi;
    VPNControl &m_vpnManager;
    ConnectWebApi &m_apiManager;
    DeviceIDSource m_deviceID;
    std::shared_ptr<Attempt> m_attempt;
    std::vector<std::shared_ptr<Attempt>> m_attempts; // every attempt started and not yet ended
    VPNStartStep m_idleStep;
};

} // namespace kx
