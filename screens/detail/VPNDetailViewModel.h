#pragma once

#include "api/models/service/ServiceModel.h"
#include "platform/async/CancelToken.h"
#include "platform/hostlink/VPNStatus.h"
#include "screens/base/ViewModel.h"
#include "screens/detail/VPNRadioViewStatus.h"

#include <QString>
#include <memory>
#include <optional>

namespace kx {

class VPNDetailUseCase;

/// The detail screen of one VPN service: the record as the web API last reported it, whether
/// a VPN is up and whether it is this service's, the protocol choice, the button shown, the
/// system's VPN status and the running connect time; and every action of the screen.
///
/// One connect, disconnect or switch runs at a time: a press while one runs, or while the
/// attempt it started has not ended, is ignored. State changes tell `changed()`; the connect
/// time also tells `connectDateChanged()`.
class VPNDetailViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(bool canPressAction READ canPressAction NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(StatusColorRole statusColorRole READ statusColorRole NOTIFY changed)
    Q_PROPERTY(bool isMainAccount READ isMainAccount NOTIFY isMainAccountChanged)
    Q_PROPERTY(ViewStatus viewStatus READ viewStatus NOTIFY changed)
    Q_PROPERTY(ButtonStatus buttonStatus READ buttonStatus NOTIFY changed)
    Q_PROPERTY(bool isDisableButton READ isDisableButton NOTIFY changed)
    Q_PROPERTY(bool isConnectedVPN READ isConnectedVPN NOTIFY changed)
    Q_PROPERTY(bool isCurrentVPN READ isCurrentVPN NOTIFY changed)
    Q_PROPERTY(bool isShowRadio READ isShowRadio WRITE setIsShowRadio NOTIFY changed)
    Q_PROPERTY(QString connectDate READ connectDate NOTIFY connectDateChanged)
    // The information box's rows ("-" for a value absent or not applying) and its two links.
    Q_PROPERTY(QString serviceName READ serviceName NOTIFY changed)
    Q_PROPERTY(QString publicIP READ publicIP NOTIFY changed)
    Q_PROPERTY(QString remainPeriod READ remainPeriod NOTIFY changed)
    Q_PROPERTY(QString endDate READ endDate NOTIFY changed)
    Q_PROPERTY(QString connectTime READ connectTime NOTIFY changed)
    Q_PROPERTY(bool showsIPChange READ showsIPChange NOTIFY changed)
    Q_PROPERTY(bool showsPayment READ showsPayment NOTIFY changed)
    Q_PROPERTY(bool canPressPaymentLink READ canPressPaymentLink NOTIFY changed)
    // The protocol choice: the box's text, the list's selection (-1 for none), and whether the
    // box shows and takes a press.
    Q_PROPERTY(QString protocolName READ protocolName NOTIFY changed)
    Q_PROPERTY(int protocolIndex READ protocolIndex NOTIFY changed)
    Q_PROPERTY(bool showsProtocol READ showsProtocol NOTIFY changed)
    Q_PROPERTY(bool canChooseProtocol READ canChooseProtocol NOTIFY changed)
    Q_PROPERTY(bool canConnectByShortcut READ canConnectByShortcut NOTIFY changed)
public:
    enum class ViewStatus { noService, content, error };
    Q_ENUM(ViewStatus)
    enum class ButtonStatus { serviceApply, connect, disconnect, onlyDisconnect, empty };
    Q_ENUM(ButtonStatus)
    /// Which of the theme's colours the status dot and text take: the highlight only while
    /// this service's own connection is up.
    enum class StatusColorRole { highlighted, plain };
    Q_ENUM(StatusColorRole)
    enum class Action { servicePayment, syncStatus, cancelTimer, refresh, toggleRadio, connect, disconnect, ipChange };
    Q_ENUM(Action)

    /// Over the given shared objects and a use case of its own.
    VPNDetailViewModel(QString subID, const ViewModelShared &shared, std::unique_ptr<VPNDetailUseCase> usecase,
        QObject *parent = nullptr);
    ~VPNDetailViewModel() override;

    /// How the screen hands over an event: the handling runs on its own, bound to this model.
    void perform(Action action);

    const QString &subID() const { return m_subID; }
    ViewStatus viewStatus() const { return m_viewStatus; }
    std::optional<qint64> radioIndex() const { return m_radioIndex; }
    /// A new index from the protocol list: closes the list and makes the choice (1 is IKEv2,
    /// anything else OpenVPN).
    void setRadioIndex(std::optional<qint64> index);
    bool isShowRadio() const { return m_isShowRadio; }
    void setIsShowRadio(bool on);
    const VPNRadioViewStatus &radio() const { return m_radio; }
    void setRadio(const VPNRadioViewStatus &radio);
    const std::optional<QString> &connectedSubID() const { return m_connectedSubID; }
    bool isConnectedVPN() const { return m_isConnectedVPN; }
    bool isCurrentVPN() const { return m_isCurrentVPN; }
    bool isDisableButton() const { return m_isDisableButton; }
    const QString &connectDate() const { return m_connectDate; }
    const std::optional<ServiceModel> &serviceData() const { return m_serviceData; }
    VPNStatus vpnStatus() const { return m_vpnStatus; }
    const QString &vpnConnect() const { return m_vpnConnect; }
    ButtonStatus buttonStatus() const { return m_buttonStatus; }
    /// A connect, disconnect or switch of this model, or the application's connect attempt, is running.
    bool isBusy() const;
    /// The application's connect attempt (whichever screen started it) is running.
    bool isAttemptRunning() const;
    /// Whether the connect timer runs (a cancelled one counts until it is stopped).
    bool hasTimer() const { return !m_timer.isNull(); }
    VPNDetailUseCase &usecase() const { return *m_usecase; }

    /// Whether the action button takes a press now (the connect shortcut asks the same).
    bool canPressAction() const;
    /// The card's status line: the system's VPN status when the connection is this service's.
    QString statusText() const;
    StatusColorRole statusColorRole() const;
    /// The signed-in account is a main account (its screens show the sub-ID list's way back).
    bool isMainAccount() const;

    QString serviceName() const;
    QString publicIP() const;
    QString remainPeriod() const;
    QString endDate() const;
    QString connectTime() const;
    /// The IP row carries the IP-change link (a static-IP service whose address shows).
    bool showsIPChange() const;
    /// The remaining period carries the payment link (a service paid once).
    bool showsPayment() const;
    /// The payment link sends its action: the page follows the record, so it needs one with its kind.
    bool canPressPaymentLink() const;
    QString protocolName() const;
    int protocolIndex() const;
    /// The protocol box shows for a loaded service that has not ended.
    bool showsProtocol() const;
    /// The protocol is chosen before connecting: the box is locked while this service's VPN is up.
    bool canChooseProtocol() const;
    /// The connect shortcut presses the button: a loaded, running service whose button takes a press.
    bool canConnectByShortcut() const;

    /// The status text for a system VPN status.
    static QString vpnStatusText(VPNStatus status);

signals:
    void changed();
    void connectDateChanged();
    void isMainAccountChanged();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// One event to its end; connect and disconnect return at once.
    QCoro::Task<void> action(Action action);

    /// A record is loaded and its service has not ended.
    bool hasRunningService() const;

    // State and refresh.
    void observeNotifications();
    QCoro::Task<void> completeVPN(bool success, QString publicIP);
    QCoro::Task<void> updateVPNStatus(VPNStatus status);
    QCoro::Task<void> syncVPNStatus();
    QCoro::Task<void> refresh();
    QCoro::Task<void> requestDetail();
    QCoro::Task<void> retryVPNDetailRefresh();
    void applyDetail(const ServiceModel &service);
    void updateCurrentVPN();
    void updateConnectResult(bool success);
    void updateButtonStatus();
    void startTimer();
    void stopTimer();
    void cancelTimer();
    QCoro::Task<void> runTimer(CancelToken token);

    // Connect, disconnect, switch.
    QCoro::Task<void> connectAction();
    QCoro::Task<void> duplicateConnectAccepted();
    QCoro::Task<void> connectNew(VPNType type);
    /// Whether the service is in use elsewhere; nothing when the check met no network (then nothing
    /// connects).
    QCoro::Task<std::optional<bool>> checkServiceInUse();
    QCoro::Task<void> startConnect(VPNType type, QString subID, ServiceModel service);
    QCoro::Task<void> disconnectAction();
    static QCoro::Task<void> disconnectTail();
    QCoro::Task<void> switchConnect();
    static QCoro::Task<void> failConnect();
    static void postComplete(bool success, const QString &publicIP);
    void openPaymentPage();
    /// Runs an action of the one-at-a-time kind; returns false (and runs nothing) while one runs.
    bool beginAction();
    void runAction(QCoro::Task<void> action, const char *what);

    void setViewStatus(ViewStatus status);
    void setConnectedSubID(std::optional<QString> subID);
    void setIsConnectedVPN(bool on);
    void setIsCurrentVPN(bool on);
    void setIsDisableButton(bool on);
    void setConnectDate(const QString &text);
    void setServiceData(std::optional<ServiceModel> service);
    void setVpnStatus(VPNStatus status);
    void setVpnConnect(const QString &text);
    void setButtonStatus(ButtonStatus status);
    void setRadioEnabled(bool on);

    QString m_subID;
    ViewStatus m_viewStatus = ViewStatus::content;
    std::optional<qint64> m_radioIndex = 0;
    bool m_isShowRadio = false;
    VPNRadioViewStatus m_radio;
    std::optional<QString> m_connectedSubID;
    bool m_isConnectedVPN = false;
    bool m_isCurrentVPN = false;
    bool m_isDisableButton = false;
    std::unique_ptr<VPNDetailUseCase> m_usecase;
    CancelToken m_timer;
    QString m_connectDate;
    std::optional<ServiceModel> m_serviceData;
    VPNStatus m_vpnStatus = VPNStatus::disconnected;
    QString m_vpnConnect;
    ButtonStatus m_buttonStatus = ButtonStatus::disconnect;
    bool m_actionRunning = false;
    /// Ends the model's waits (timer, pauses) when it goes away.
    CancelToken m_lifetime = CancelToken::make();
};

} // namespace kx
