#pragma once

#include "platform/async/NotificationCenter.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

class AppState;
class KeyChainRepository;

/// What the root view does without drawing anything: it receives the in-process
/// notifications that raise popups and notices, report a connect attempt, cancel one or ask for a
/// logout, tells the user when the local store had to start afresh, and it runs the
/// in-window disconnect shortcut. Everything it changes is in
/// the shared state, the VPN control or the keychain; it keeps nothing of its own.
class RootViewModel : public QObject {
    Q_OBJECT
public:
    /// Logs the user out (the account use case's logout in the application).
    using LogoutAction = std::function<QCoro::Task<void>()>;
    /// The sub-ID of the VPN in use, when there is one.
    using CurrentSubID = std::function<std::optional<QString>()>;
    /// Stops the VPN and ends the service's session the way the detail screen's disconnect does.
    using DisconnectAction = std::function<QCoro::Task<void>(QString subID)>;

    RootViewModel(AppState &appState, std::shared_ptr<KeyChainRepository> keychainRepository, LogoutAction logout,
        CurrentSubID currentSubID, DisconnectAction disconnect, QObject *parent = nullptr);
    ~RootViewModel() override;

    /// "Connect_VPN_Status": the connect popup, its close, or the failure popup.
    void onConnectStatus(const Notification &notification);
    /// "Connect_VPN_Cancel": closes the popup and drops the token file and its key.
    void onConnectCancel();
    /// "Logout": logs out, then back to the login screen whatever the logout met.
    void onLogout();
    /// "Push_Popup": shows the popup it carries; anything else closes the popup.
    void onPushPopup(const Notification &notification);
    /// The disconnect shortcut: starts disconnectNow() unless one is already running.
    void disconnectByShortcut();

    bool isDisconnecting() const { return m_disconnecting; }

signals:
    /// A logout or a shortcut disconnect has run to its end.
    void logoutFinished();
    void disconnectFinished();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// The logout and its reset, to their end.
    QCoro::Task<void> logoutNow();
    /// The shortcut's disconnect, to its end.
    QCoro::Task<void> disconnectNow();

    /// Takes over a token the extension renewed, then removes the token file and its key.
    void dropTokenFile();
    /// Tells the user the stored data could not be read, once the splash is over (as a notice: after any
    /// popup that is up).
    void tellLocalDataUnreadable();

    AppState &m_appState;
    std::shared_ptr<KeyChainRepository> m_keychainRepository;
    LogoutAction m_logout;
    CurrentSubID m_currentSubID;
    DisconnectAction m_disconnect;
    bool m_disconnecting = false;
};

} // namespace kx
