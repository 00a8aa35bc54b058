#include "screens/detail/VPNDetailViewModel.h"

#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/state/VPNAttemptState.h"
#include "app/usecase/VPNDetailUseCase.h"
#include "app/utility/AppNotification.h"
#include "app/utility/Utility.h"
#include "design/localization/Localization.h"
#include "platform/async/Attempt.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "screens/base/Assign.h"
#include "screens/base/MinimumWait.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/base/ScreensLog.h"
#include "screens/detail/VPNDetailTexts.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNStopError.h"

#include <QPointer>
#include <QTimer>
#include <array>

namespace kx {

namespace {

constexpr auto completeSettle = std::chrono::milliseconds(500);
constexpr auto tailPause = std::chrono::milliseconds(200);
constexpr auto timerTick = std::chrono::seconds(1);

using Failure = ViewModel::RequestFailure;

/// What an action's failure calls for; nothing when it succeeded.
std::optional<Failure> failureOf(const Expected<void, std::exception_ptr> &outcome)
{
    if (outcome)
        return std::nullopt;
    return ViewModel::triageFailure(outcome.error());
}

void postListReset()
{
    NotificationCenter::shared().post(ConnectionNotification::listReset);
}

void closePopup()
{
    AppNotification::postPopup(PopupType());
}

/// Hours (without a 24-hour limit), minutes and seconds, each at least two digits.
QString elapsedText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

/// Runs a one-at-a-time action and frees the model for the next one when it ends.
QCoro::Task<void> runGuarded(QPointer<VPNDetailViewModel> self, QCoro::Task<void> action, bool *running)
{
    try {
        co_await std::move(action);
    } catch (const std::exception &error) {
        qCWarning(lcScreens) << "VPN detail action failed:" << error.what();
    } catch (...) {
        qCWarning(lcScreens) << "VPN detail action failed";
    }
    // Whatever happened, the next press is taken again.
    if (self)
        *running = false;
}

QCoro::Task<void> retryWeak(QPointer<VPNDetailViewModel> self, std::function<QCoro::Task<void>()> retry)
{
    if (self)
        co_await retry();
}

} // namespace

VPNDetailViewModel::VPNDetailViewModel(
    QString subID, const ViewModelShared &shared, std::unique_ptr<VPNDetailUseCase> usecase, QObject *parent)
    : ViewModel(shared, parent)
    , m_subID(std::move(subID))
    , m_usecase(std::move(usecase))
    , m_vpnConnect(vpnStatusText(VPNStatus::disconnected))
{
    observeNotifications();
    // Whether an attempt runs is the application's: a screen opened while one runs takes no press.
    connect(&m_usecase->attempts(), &VPNAttemptState::runningChanged, cancelable(), [this] {
        updateButtonStatus();
        emit changed();
    });
    connect(&appState(), &AppState::userMemberTypeChanged, this, &VPNDetailViewModel::isMainAccountChanged);
    // The screen opens covered until its first reload ends.
    setIsShowIndicator(true);
}

VPNDetailViewModel::~VPNDetailViewModel()
{
    // The model's waits end from the event loop, not from here: a cancelled sleep resumes its coroutine at
    // once, and none may run inside the destructor. Each then finds its guard gone.
    QTimer::singleShot(0, [waits = std::array { m_lifetime, m_timer }] {
        for (const CancelToken &token : waits)
            token.cancel();
    });
}

bool VPNDetailViewModel::canPressAction() const
{
    switch (m_buttonStatus) {
    case ButtonStatus::serviceApply:
        return true;
    case ButtonStatus::connect:
    case ButtonStatus::disconnect:
    case ButtonStatus::onlyDisconnect:
        // While an attempt runs (this screen's or one started before it opened) the screen takes no press:
        // the progress popup's cancel is the way to stop it.
        return !m_isDisableButton && !isAttemptRunning();
    case ButtonStatus::empty:
        break;
    }
    return false;
}

QString VPNDetailViewModel::statusText() const
{
    // Another service's connection is not this card's to show.
    return m_isCurrentVPN ? m_vpnConnect : design::Localization::localized(QStringLiteral("VPN_Disconnect"));
}

VPNDetailViewModel::StatusColorRole VPNDetailViewModel::statusColorRole() const
{
    return m_isCurrentVPN && m_vpnStatus == VPNStatus::connected ? StatusColorRole::highlighted
                                                                 : StatusColorRole::plain;
}

QString VPNDetailViewModel::serviceName() const
{
    return VPNDetailTexts::serviceName(m_serviceData);
}

QString VPNDetailViewModel::publicIP() const
{
    return VPNDetailTexts::publicIP(m_serviceData, m_vpnStatus);
}

QString VPNDetailViewModel::remainPeriod() const
{
    return VPNDetailTexts::remainPeriod(m_serviceData);
}

QString VPNDetailViewModel::endDate() const
{
    return VPNDetailTexts::endDate(m_serviceData);
}

QString VPNDetailViewModel::connectTime() const
{
    return VPNDetailTexts::connectTime(m_serviceData, m_connectDate);
}

bool VPNDetailViewModel::showsIPChange() const
{
    return VPNDetailTexts::showsIPChange(m_serviceData, m_vpnStatus);
}

bool VPNDetailViewModel::showsPayment() const
{
    return VPNDetailTexts::showsPayment(m_serviceData);
}

bool VPNDetailViewModel::canPressPaymentLink() const
{
    return m_serviceData && m_serviceData->serviceType;
}

QString VPNDetailViewModel::protocolName() const
{
    return m_radio.type.rawValue();
}

int VPNDetailViewModel::protocolIndex() const
{
    return m_radioIndex ? int(*m_radioIndex) : -1;
}

bool VPNDetailViewModel::hasRunningService() const
{
    return m_serviceData && !m_serviceData->isEndService;
}

bool VPNDetailViewModel::showsProtocol() const
{
    return hasRunningService();
}

bool VPNDetailViewModel::canChooseProtocol() const
{
    return !(m_isConnectedVPN && m_isCurrentVPN);
}

bool VPNDetailViewModel::canConnectByShortcut() const
{
    return hasRunningService() && canPressAction();
}

bool VPNDetailViewModel::isMainAccount() const
{
    return appState().userMemberType() == MemberType::main;
}

QString VPNDetailViewModel::vpnStatusText(VPNStatus status)
{
    switch (status) {
    case VPNStatus::connected:
        return design::Localization::localized(QStringLiteral("VPN_Connected"));
    case VPNStatus::connecting:
    case VPNStatus::reasserting:
    case VPNStatus::disconnecting:
        return design::Localization::localized(QStringLiteral("VPN_Connecting"));
    case VPNStatus::invalid:
    case VPNStatus::disconnected:
        break;
    }
    return design::Localization::localized(QStringLiteral("VPN_Disconnect"));
}

// ---- actions -------------------------------------------------------------------------------

QCoro::Task<void> VPNDetailViewModel::action(Action action)
{
    switch (action) {
    case Action::servicePayment:
        openPaymentPage();
        break;
    case Action::syncStatus:
        co_await syncVPNStatus();
        break;
    case Action::cancelTimer:
        cancelTimer();
        break;
    case Action::refresh:
        co_await refresh();
        break;
    case Action::toggleRadio:
        setIsShowRadio(!m_isShowRadio);
        break;
    case Action::connect:
        if (beginAction())
            runAction(connectAction(), "connect");
        break;
    case Action::disconnect:
        if (beginAction())
            runAction(disconnectAction(), "disconnect");
        break;
    case Action::ipChange:
        openURL(AppConstants::ipChangeURL());
        break;
    }
}

void VPNDetailViewModel::perform(Action action)
{
    detach(this, this->action(action), "VPN detail action");
}

bool VPNDetailViewModel::isBusy() const
{
    return m_actionRunning || isAttemptRunning();
}

bool VPNDetailViewModel::isAttemptRunning() const
{
    return m_usecase->attempts().isRunning();
}

bool VPNDetailViewModel::beginAction()
{
    if (isBusy()) {
        qCDebug(lcScreens) << "VPN detail: an action runs already; the press is ignored";
        return false;
    }
    m_actionRunning = true;
    return true;
}

void VPNDetailViewModel::runAction(QCoro::Task<void> action, const char *what)
{
    detach(this, runGuarded(QPointer<VPNDetailViewModel>(this), std::move(action), &m_actionRunning), what);
}

// ---- notifications -------------------------------------------------------------------------

void VPNDetailViewModel::observeNotifications()
{
    // Both end with the model (their context is its subscription set).
    NotificationCenter::shared().observe(
        ConnectionNotification::completeVPN, cancelable(), [this](const Notification &notification) {
            detach(this,
                completeVPN(
                    ConnectionNotification::isSuccess(notification), ConnectionNotification::publicIP(notification)),
                "complete VPN");
        });
    NotificationCenter::shared().observe(
        hostlink::kVPNStatusDidChangeNotification, cancelable(), [this](const Notification &notification) {
            if (const auto notice = hostlink::VPNStatusNotice::read(notification))
                detach(this, updateVPNStatus(notice->status), "VPN status");
        });
}

QCoro::Task<void> VPNDetailViewModel::completeVPN(bool success, QString publicIP)
{
    QPointer<VPNDetailViewModel> self(this);
    setIsDisableButton(false);
    // The screen follows the tunnel at once: the reload below takes a second or more, and until then the
    // screen must not offer a connect over a tunnel that is up. (Storing the record with its new address
    // is the attempt owner's, screen or not.)
    if (success) {
        updateCurrentVPN();
        if (m_isCurrentVPN) {
            setVpnStatus(VPNStatus::connected);
            setVpnConnect(vpnStatusText(VPNStatus::connected));
            if (m_serviceData && !publicIP.isEmpty()) {
                m_serviceData->publicIP = publicIP;
                emit changed();
            }
            updateConnectResult(true);
            startTimer();
        }
    }
    try {
        co_await Clock::shared().sleep(completeSettle, m_lifetime);
    } catch (const CancellationError &) {
        co_return;
    }
    if (!self)
        co_return;
    co_await refresh();
    if (!self)
        co_return;
    if (success) {
        if (!publicIP.isEmpty() && m_serviceData) {
            m_serviceData->publicIP = publicIP;
            emit changed();
        }
        updateCurrentVPN();
        updateConnectResult(true);
        startTimer();
    } else {
        updateCurrentVPN();
        updateConnectResult(false);
        stopTimer();
    }
}

QCoro::Task<void> VPNDetailViewModel::updateVPNStatus(VPNStatus status)
{
    setVpnStatus(status);
    setVpnConnect(vpnStatusText(status));
    vpnManager().setVpnStatus(status);
    if (status == VPNStatus::connected)
        startTimer();
    else
        stopTimer();
    co_return;
}

QCoro::Task<void> VPNDetailViewModel::syncVPNStatus()
{
    const VPNStatus status = vpnManager().vpnStatus();
    setVpnStatus(status);
    setVpnConnect(vpnStatusText(status));
    co_await refresh();
}

// ---- reload --------------------------------------------------------------------------------

QCoro::Task<void> VPNDetailViewModel::refresh()
{
    QPointer<VPNDetailViewModel> self(this);
    setIsShowIndicator(true);
    // The indicator stays at least a second: the wait runs alongside the request.
    const auto outcome = co_await attempt(notSoonerThan(shortestIndicator, requestDetail()));
    if (!self)
        co_return;

    if (outcome) {
        setIsShowIndicator(false);
        co_return;
    }
    switch (triageFailure(outcome.error())) {
    case Failure::network: {
        ViewModel::Retry retry = [self]() -> QCoro::Task<void> {
            return retryWeak(self, [self]() -> QCoro::Task<void> { return self->retryVPNDetailRefresh(); });
        };
        co_await handleNetworkError(std::move(retry));
        if (!self)
            co_return;
        setIsShowIndicator(false);
        // A first load that found no record shows its failure, whatever the retry met.
        if (!m_serviceData) {
            setViewStatus(ViewStatus::error);
            updateButtonStatus();
        }
        break;
    }
    case Failure::expiredSession:
        setIsShowIndicator(false);
        co_await logoutToLogin();
        break;
    case Failure::other:
        setIsShowIndicator(false);
        if (m_serviceData) {
            setButtonStatus(vpnManager().current() ? ButtonStatus::onlyDisconnect : ButtonStatus::empty);
        } else {
            setViewStatus(ViewStatus::error);
            updateButtonStatus();
        }
        setStatus(APIStatus::idle);
        break;
    }
}

QCoro::Task<void> VPNDetailViewModel::requestDetail()
{
    QPointer<VPNDetailViewModel> self(this);
    APIManager &api = apiManager();
    const ServiceModel service = co_await api.requestVPNDetail(m_subID, APIVersion::v2);
    if (!self)
        co_return;
    applyDetail(service);
    updateCurrentVPN();
    const auto current = vpnManager().current();
    if (m_isCurrentVPN && current && current->type) {
        // The running protocol shows selected, and the choice is locked while it runs. The list's index
        // follows, or choosing the other row later would look like no change at all.
        m_radio.type = *current->type;
        m_radio.isEnable = false;
        m_radio.updateStatus();
        m_radioIndex = *current->type == VPNType::ikev2 ? 1 : 0;
        emit changed();
    }
    updateButtonStatus();
    if (m_isConnectedVPN && m_isCurrentVPN && vpnManager().vpnStatus() == VPNStatus::connected)
        startTimer();
}

QCoro::Task<void> VPNDetailViewModel::retryVPNDetailRefresh()
{
    QPointer<VPNDetailViewModel> self(this);
    APIManager &api = apiManager();
    const ServiceModel service = co_await api.requestVPNDetail(m_subID, APIVersion::v2);
    if (!self)
        co_return;
    applyDetail(service);
    // The network-error routine has just disconnected the VPN.
    updateConnectResult(false);
    updateButtonStatus();
    setStatus(APIStatus::idle);
}

void VPNDetailViewModel::applyDetail(const ServiceModel &service)
{
    setServiceData(service);
    setViewStatus(service.isEndService ? ViewStatus::noService : ViewStatus::content);
}

void VPNDetailViewModel::updateCurrentVPN()
{
    const auto current = vpnManager().current();
    setIsConnectedVPN(current.has_value());
    setConnectedSubID(current ? current->subID : std::nullopt);
    setIsCurrentVPN(m_connectedSubID && *m_connectedSubID == m_subID);
}

void VPNDetailViewModel::updateConnectResult(bool success)
{
    setIsConnectedVPN(success);
    setConnectedSubID(success && m_serviceData ? std::optional(m_serviceData->subID) : std::nullopt);
    updateButtonStatus();
    setRadioEnabled(!success);
}

void VPNDetailViewModel::updateButtonStatus()
{
    if (!m_serviceData) {
        // A load that failed leaves the button only to end this service's own tunnel, and only while it is up.
        const auto current = vpnManager().current();
        const bool ownTunnel = current && current->subID == m_subID;
        const bool failed = m_viewStatus == ViewStatus::error;
        setButtonStatus(!failed || ownTunnel ? ButtonStatus::onlyDisconnect : ButtonStatus::empty);
        return;
    }
    const bool upHere = m_isConnectedVPN && m_isCurrentVPN;
    if (m_serviceData->isEndService)
        setButtonStatus(upHere ? ButtonStatus::onlyDisconnect : ButtonStatus::serviceApply);
    else
        setButtonStatus(upHere ? ButtonStatus::disconnect : ButtonStatus::connect);
}

// ---- connect timer -------------------------------------------------------------------------

void VPNDetailViewModel::startTimer()
{
    // Only this service's connection is timed: another service's connect date is not ours.
    const auto current = vpnManager().current();
    if (!current || current->subID != m_subID) {
        stopTimer();
        return;
    }
    m_timer.cancel();
    m_timer = CancelToken::make();
    detach(this, runTimer(m_timer), "connect timer");
}

void VPNDetailViewModel::stopTimer()
{
    if (m_timer.isNull())
        return;
    setConnectDate(QString());
    m_timer.cancel();
    m_timer = CancelToken();
}

void VPNDetailViewModel::cancelTimer()
{
    // The handle stays: a later stop still empties the text.
    m_timer.cancel();
}

QCoro::Task<void> VPNDetailViewModel::runTimer(CancelToken token)
{
    QPointer<VPNDetailViewModel> self(this);
    ScreenVPNControl &vpn = vpnManager();
    const QString subID = m_subID;
    const auto date = co_await vpn.getConnectionDate();
    const auto current = vpn.current();
    if (!self || token.isCancelled() || !date || !current || current->subID != subID)
        co_return;
    // The wall clock gives the time already up; the monotonic clock counts on from there.
    const qint64 upMs = date->msecsTo(QDateTime::currentDateTime());
    const Duration start = Clock::shared().now();
    while (true) {
        const auto counted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::shared().now() - start);
        self->setConnectDate(elapsedText((upMs + counted.count()) / 1000));
        co_await Clock::shared().sleep(timerTick, token);
        if (!self || token.isCancelled())
            co_return;
    }
}

// ---- connect, disconnect, switch -----------------------------------------------------------

QCoro::Task<void> VPNDetailViewModel::connectAction()
{
    if (m_isConnectedVPN) {
        if (m_isCurrentVPN) {
            // Connect on this service's running connection disconnects it.
            setIsDisableButton(false);
            co_await disconnectAction();
        } else if (m_connectedSubID) {
            QPointer<VPNDetailViewModel> self(this);
            AppNotification::postPopup(PopupType::duplicateConnect(*m_connectedSubID, [self](bool ok) {
                if (ok && self && self->beginAction())
                    self->runAction(self->duplicateConnectAccepted(), "switch check");
            }));
            setIsDisableButton(false);
        } else {
            // A VPN is up that names no service: stop it, and keep the button off until that ends.
            setIsDisableButton(true);
            co_await disconnectAction();
        }
        co_return;
    }
    co_await connectNew(m_radio.type);
}

QCoro::Task<void> VPNDetailViewModel::duplicateConnectAccepted()
{
    QPointer<VPNDetailViewModel> self(this);
    const std::optional<bool> inUse = co_await checkServiceInUse();
    if (!self || !inUse)
        co_return;
    if (!*inUse) {
        co_await switchConnect();
        co_return;
    }
    AppNotification::postPopup(PopupType::duplicateDevice([self](bool ok) {
        if (ok && self && self->beginAction())
            self->runAction(self->switchConnect(), "switch");
    }));
}

QCoro::Task<std::optional<bool>> VPNDetailViewModel::checkServiceInUse()
{
    QPointer<VPNDetailViewModel> self(this);
    APIManager &api = apiManager();
    std::optional<ServiceModel> service;
    std::exception_ptr error;
    try {
        service = co_await api.requestVPNDetail(m_subID, APIVersion::v2);
    } catch (const std::exception &) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    if (error && isTransportFailure(error)) {
        // No network or a time-out says nothing about the service: the screen keeps its record and its
        // button, the user is told, and nothing connects.
        co_await handleNetworkError();
        co_return std::nullopt;
    }
    if (error)
        qCDebug(lcScreens) << "VPN detail: the service check failed";
    setServiceData(service);
    co_return service && service->connectType == ServiceConnectType::connected;
}

QCoro::Task<void> VPNDetailViewModel::connectNew(VPNType type)
{
    QPointer<VPNDetailViewModel> self(this);
    const std::optional<bool> inUse = co_await checkServiceInUse();
    if (!self || !inUse || !m_serviceData)
        co_return;
    if (*inUse) {
        AppNotification::postPopup(
            PopupType::duplicateDevice([self, type, subID = m_subID, service = *m_serviceData](bool ok) {
                if (ok && self && self->beginAction())
                    self->runAction(self->startConnect(type, subID, service), "connect");
            }));
        co_return;
    }
    co_await startConnect(type, m_subID, *m_serviceData);
}

QCoro::Task<void> VPNDetailViewModel::startConnect(VPNType type, QString subID, ServiceModel service)
{
    QPointer<VPNDetailViewModel> self(this);
    VPNDetailUseCase &usecase = *m_usecase;
    // The extension is checked for the protocol that is about to connect.
    if (type == VPNType::openVPN) {
        const bool active = co_await usecase.activateSystemExtension();
        if (!self)
            co_return;
        if (!active) {
            AppNotification::postPopup(PopupType(PopupType::Kind::launchSysex));
            postComplete(false, QString());
            co_return;
        }
    }
    AppManager &manager = this->manager();
    bool failed = false;
    std::optional<PopupType> refusal;
    try {
        co_await usecase.connect(type, std::move(subID), std::move(service));
    } catch (const std::exception &error) {
        qCWarning(lcScreens) << "VPN detail: the connect could not start:" << error.what();
        failed = true;
        manager.noteKeychainFailure(error);
        refusal = keyringRefusal(manager.keyringTrouble(), error);
    }
    if (!failed)
        co_return;
    postComplete(false, QString());
    // The keyring is the reason: said once the failure's own popup, if one is up, has been answered.
    if (refusal)
        AppNotification::postNotice(*refusal);
}

QCoro::Task<void> VPNDetailViewModel::disconnectAction()
{
    QPointer<VPNDetailViewModel> self(this);
    stopTimer();
    AppNotification::postPopup(PopupType(PopupType::Kind::disconnect));
    const auto outcome = co_await attempt(m_usecase->disconnect(m_subID));
    const std::optional<Failure> failure = failureOf(outcome);
    if (failure == Failure::expiredSession) {
        if (self)
            co_await logoutToLogin();
        // The disconnect popup would otherwise stay over the login screen.
        closePopup();
        co_return;
    }
    if (!outcome && VPNStopError::is(outcome.error())) {
        // The host did not take the stop: the VPN is still in use, so the screen stays as it is and says so,
        // its button ready for another try and its connect time running on.
        if (self) {
            setIsDisableButton(false);
            startTimer();
        }
        AppNotification::postPopup(PopupType(PopupType::Kind::networkError));
        co_return;
    }
    if (!failure && self && m_serviceData) {
        m_serviceData->publicIP.clear();
        emit changed();
    }
    co_await disconnectTail();
}

// Notifications and the clock only: the popup closes even when the screen has gone meanwhile.
QCoro::Task<void> VPNDetailViewModel::disconnectTail()
{
    postComplete(false, QString());
    co_await Clock::shared().sleep(tailPause);
    postListReset();
    closePopup();
}

QCoro::Task<void> VPNDetailViewModel::switchConnect()
{
    QPointer<VPNDetailViewModel> self(this);
    if (m_serviceData) {
        m_serviceData->publicIP.clear();
        emit changed();
    }
    stopTimer();
    if (!m_serviceData) {
        co_await failConnect();
        co_return;
    }
    const VPNType type = m_radio.type;
    const ServiceModel service = *m_serviceData;
    if (type == VPNType::openVPN) {
        const bool active = co_await m_usecase->activateSystemExtension();
        if (!self)
            co_return;
        if (!active) {
            AppNotification::postPopup(PopupType(PopupType::Kind::launchSysex));
            co_return;
        }
    }
    AppNotification::postPopup(PopupType(PopupType::Kind::disconnect));
    const auto outcome = co_await attempt(m_usecase->reconnect(type, m_subID, service));
    const std::optional<Failure> failure = failureOf(outcome);
    if (failure == Failure::expiredSession) {
        if (self)
            co_await logoutToLogin();
        closePopup();
    } else if (!outcome && VPNStopError::is(outcome.error())) {
        // The other service's VPN could not be stopped: it is still up, and nothing new started.
        AppNotification::postPopup(PopupType(PopupType::Kind::networkError));
    } else if (failure) {
        co_await failConnect();
    }
}

QCoro::Task<void> VPNDetailViewModel::failConnect()
{
    postComplete(false, QString());
    co_await Clock::shared().sleep(tailPause);
    postListReset();
    AppNotification::postPopup(PopupType(PopupType::Kind::failConnect));
}

void VPNDetailViewModel::postComplete(bool success, const QString &publicIP)
{
    ConnectVPN::postComplete(success, publicIP);
}

void VPNDetailViewModel::openPaymentPage()
{
    const bool dynamic = m_serviceData && m_serviceData->serviceType == VPNServiceType::dynamicVPN;
    openURL(dynamic ? AppConstants::servicePaymentURL() : AppConstants::paymentURL());
}

// ---- properties ----------------------------------------------------------------------------

void VPNDetailViewModel::setIsShowRadio(bool value)
{
    if (assign(m_isShowRadio, value))
        emit changed();
}

void VPNDetailViewModel::setRadio(const VPNRadioViewStatus &value)
{
    if (assign(m_radio, value))
        emit changed();
}

void VPNDetailViewModel::setViewStatus(ViewStatus value)
{
    if (assign(m_viewStatus, value))
        emit changed();
}

void VPNDetailViewModel::setConnectedSubID(std::optional<QString> value)
{
    if (assign(m_connectedSubID, value))
        emit changed();
}

void VPNDetailViewModel::setIsConnectedVPN(bool value)
{
    if (assign(m_isConnectedVPN, value))
        emit changed();
}

void VPNDetailViewModel::setIsCurrentVPN(bool value)
{
    if (assign(m_isCurrentVPN, value))
        emit changed();
}

void VPNDetailViewModel::setIsDisableButton(bool value)
{
    if (assign(m_isDisableButton, value))
        emit changed();
}

void VPNDetailViewModel::setVpnStatus(VPNStatus value)
{
    if (assign(m_vpnStatus, value))
        emit changed();
}

void VPNDetailViewModel::setVpnConnect(const QString &value)
{
    if (assign(m_vpnConnect, value))
        emit changed();
}

void VPNDetailViewModel::setButtonStatus(ButtonStatus value)
{
    if (assign(m_buttonStatus, value))
        emit changed();
}

void VPNDetailViewModel::setServiceData(std::optional<ServiceModel> service)
{
    // Records carry no equality: every reload tells of itself.
    m_serviceData = std::move(service);
    emit changed();
}

void VPNDetailViewModel::setConnectDate(const QString &text)
{
    if (m_connectDate == text)
        return;
    m_connectDate = text;
    emit connectDateChanged();
    emit changed();
}

void VPNDetailViewModel::setRadioEnabled(bool on)
{
    VPNRadioViewStatus radio = m_radio;
    radio.isEnable = on;
    radio.updateStatus();
    setRadio(radio);
}

void VPNDetailViewModel::setRadioIndex(std::optional<qint64> index)
{
    if (m_radioIndex == index)
        return;
    m_radioIndex = index;
    setIsShowRadio(false);
    VPNRadioViewStatus radio = m_radio;
    radio.select(index != 1);
    setRadio(radio);
    emit changed();
}

} // namespace kx
