#include "screens/root/RootViewModel.h"

#include "app/keychain/KeyChainRepository.h"
#include "app/state/AppState.h"
#include "app/store/LocalDataNotice.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Detach.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/KeychainWorker.h"
#include "screens/base/ScreensLog.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNStopError.h"

#include <QDebug>
#include <QPointer>

namespace kx {

namespace {

/// True for the VPN layer's "configuration read/write failed": the tunnel's files are not
/// to be trusted any more.
bool isConfigurationReadWriteFailure(const ConnectFailure &failure)
{
    if (!failure.error)
        return false;
    try {
        std::rethrow_exception(failure.error);
    } catch (const PlatformError &error) {
        return error.is(VPNError::domain, VPNError::configurationReadWriteFailed);
    } catch (...) {
        return false;
    }
}

} // namespace

RootViewModel::RootViewModel(AppState &appState, std::shared_ptr<KeyChainRepository> keychainRepository,
    LogoutAction logout, CurrentSubID currentSubID, DisconnectAction disconnect, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_keychainRepository(std::move(keychainRepository))
    , m_logout(std::move(logout))
    , m_currentSubID(std::move(currentSubID))
    , m_disconnect(std::move(disconnect))
{
    // The VPN manager copies every status change of the system's VPN itself.
    NotificationCenter &center = NotificationCenter::shared();
    center.observe(ConnectionNotification::connectVPNStatus, this,
        [this](const Notification &notification) { onConnectStatus(notification); });
    center.observe(ConnectionNotification::connectVPNCancel, this, [this](const Notification &) { onConnectCancel(); });
    center.observe(AppNotification::logout, this, [this](const Notification &) { onLogout(); });
    center.observe(
        AppNotification::pushPopup, this, [this](const Notification &notification) { onPushPopup(notification); });
    center.observe(AppNotification::pushNotice, this,
        [this](const Notification &notification) { m_appState.showNotice(AppNotification::popup(notification)); });
    // The local store may have started afresh before this window existed, or during the splash.
    const auto tell = [this] { tellLocalDataUnreadable(); };
    connect(&LocalDataNotice::shared(), &LocalDataNotice::raised, this, tell, Qt::QueuedConnection);
    connect(&m_appState, &AppState::rootViewChanged, this, tell, Qt::QueuedConnection);
    tellLocalDataUnreadable();
}

RootViewModel::~RootViewModel() = default;

void RootViewModel::onConnectStatus(const Notification &notification)
{
    const std::optional<ConnectVPNStatus> status = ConnectionNotification::status(notification);
    if (!status)
        return;
    switch (*status) {
    case ConnectVPNStatus::disconnecting:
        return;
    case ConnectVPNStatus::connecting:
        m_appState.showPopup(
            PopupType::connect([] { NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel); }));
        return;
    case ConnectVPNStatus::connected:
        // The attempt's own popup closes; one the user opened over it meanwhile (the tray's logout
        // confirmation, say) stays, or their choice would vanish unanswered.
        if (m_appState.rootPopup().kind() == PopupType::Kind::connect)
            m_appState.showPopup(PopupType());
        return;
    case ConnectVPNStatus::disconnected:
        break;
    }
    const QVariant error = notification.userInfo.value(ConnectionNotification::errorKey);
    if (error.metaType() == QMetaType::fromType<ConnectFailure>()) {
        m_appState.showPopup(PopupType(PopupType::Kind::failConnect));
        if (isConfigurationReadWriteFailure(error.value<ConnectFailure>()))
            dropTokenFile();
        return;
    }
    const QVariant failur = notification.userInfo.value(ConnectionNotification::failurKey);
    if (failur.metaType() == QMetaType::fromType<QString>())
        m_appState.showPopup(PopupType(PopupType::Kind::failConnect));
}

void RootViewModel::onConnectCancel()
{
    m_appState.showPopup(PopupType());
    dropTokenFile();
}

void RootViewModel::dropTokenFile()
{
    // Off the event loop, in this order, on the keychain's own thread.
    const auto keychain = m_keychainRepository;
    keychain::KeychainWorker::shared().submit([keychain] {
        keychain->getToken();
        keychain->deleteTokenFile();
        keychain->deleteCryptionKey();
    });
}

void RootViewModel::onLogout()
{
    detach(this, logoutNow(), "root view logout");
}

QCoro::Task<void> RootViewModel::logoutNow()
{
    QPointer<RootViewModel> self(this);
    QPointer<AppState> state(&m_appState);
    // Held here: the action may outlive this model.
    const LogoutAction logout = m_logout;
    try {
        co_await logout();
    } catch (const std::exception &error) {
        // The reset below runs whatever the logout met.
        qCDebug(lcScreensRoot) << "logout failed:" << error.what();
    }
    if (state)
        state->resetForLogout();
    if (self)
        emit self->logoutFinished();
}

void RootViewModel::tellLocalDataUnreadable()
{
    // The splash's own popups come first; any other popup is waited for by the notice itself.
    if (m_appState.rootView() == RootStatus::splash)
        return;
    if (LocalDataNotice::shared().take())
        m_appState.showNotice(PopupType(PopupType::Kind::localDataUnreadable));
}

void RootViewModel::onPushPopup(const Notification &notification)
{
    m_appState.showPopup(AppNotification::popup(notification));
}

void RootViewModel::disconnectByShortcut()
{
    if (m_disconnecting)
        return;
    detach(this, disconnectNow(), "shortcut disconnect");
}

QCoro::Task<void> RootViewModel::disconnectNow()
{
    const std::optional<QString> subID = m_currentSubID ? m_currentSubID() : std::nullopt;
    if (!subID || subID->isEmpty() || m_disconnecting)
        co_return;
    QPointer<RootViewModel> self(this);
    QPointer<AppState> state(&m_appState);
    m_disconnecting = true;
    m_appState.showPopup(PopupType(PopupType::Kind::disconnect));
    // Held here: the action may outlive this model.
    const DisconnectAction disconnect = m_disconnect;
    bool stopFailed = false;
    try {
        co_await disconnect(*subID);
    } catch (const VPNStopError &error) {
        qCWarning(lcScreensRoot) << "shortcut disconnect:" << error.what();
        stopFailed = true;
    } catch (const std::exception &error) {
        // The VPN is down all the same; the rest of the steps follow.
        qCDebug(lcScreensRoot) << "shortcut disconnect:" << error.what();
    }
    if (stopFailed) {
        // The host did not take the stop: nothing says disconnected, and the user is told.
        if (state)
            state->showPopup(PopupType(PopupType::Kind::networkError));
    } else {
        NotificationCenter &center = NotificationCenter::shared();
        center.post(ConnectionNotification::completeVPN, QVariant::fromValue(false),
            { { ConnectionNotification::publicIPKey, QString() } });
        center.post(AppNotification::listRefresh);
        if (state)
            state->showPopup(PopupType());
    }
    if (!self)
        co_return;
    self->m_disconnecting = false;
    emit self->disconnectFinished();
}

} // namespace kx
