#pragma once

#include "shell/StatusBarController.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

namespace kx {

class APIManager;
class AppManager;
class AppState;
class KeyChainRepository;
class MainWindow;
class RootView;
class URLSession;
class VPNAttemptState;
class VPNManager;
class VPNManagerControl;
class VPNManagerResetControl;
struct RootContext;

/// The application's start-up: wires the long-lived objects once, initialises the web-API
/// facade, shows the one window with the splash, and once its first frame is on the screen
/// registers the fonts, adds the popup layer, the tray menu and the window icon, lets the
/// local store open, reads the keyring and hands the tunnel settings to the VPN control.
class MainApp : public QObject {
    Q_OBJECT
public:
    /// `attempts` is the application's connect attempt, run on `vpnManager`.
    MainApp(AppManager &manager, APIManager &apiManager, VPNManager &vpnManager, AppState &appState,
        VPNAttemptState &attempts, std::shared_ptr<KeyChainRepository> keychainRepository, URLSession &session,
        QObject *parent = nullptr);
    ~MainApp() override;

    /// The facade, without a refresh token until the keyring's read lands.
    QCoro::Task<void> initialize();
    /// The window with the root view, shown; the rest follows its first frame (finishStart()).
    void launch();
    /// The start-up task of the root view: tunnel settings to the VPN control (the token file's key
    /// handed in later, when the keyring answers), and the termination mark for a dynamic service whose
    /// connection is already up.
    QCoro::Task<void> startupTask();

    MainWindow *window() const { return m_window.get(); }
    StatusBarController *statusBar() const { return m_statusBar; }
    /// Brings the window forward (a second start asked for it).
    void showWindow();
    /// What the root view works with: this application's long-lived objects.
    RootContext rootContext();

private:
    /// What the first frame did not need: fonts, popup layer, tray menu, window icon, store, keyring,
    /// and the start-up task.
    void finishStart();
    /// The token file's key from the keyring to the VPN control, once the keyring answers.
    QCoro::Task<void> handInCryptionKey();

    AppManager &m_manager;
    APIManager &m_apiManager;
    VPNManager &m_vpnManager;
    AppState &m_appState;
    VPNAttemptState &m_attempts;
    std::shared_ptr<KeyChainRepository> m_keychainRepository;
    URLSession &m_session;
    /// The screens' view of m_vpnManager; it outlives the window whose screens use it.
    std::unique_ptr<VPNManagerControl> m_vpnControl;
    /// The settings screen's reset over m_vpnManager, as long-lived.
    std::unique_ptr<VPNManagerResetControl> m_vpnReset;
    std::unique_ptr<MainWindow> m_window;
    QPointer<RootView> m_root;
    QPointer<StatusBarController> m_statusBar;
};

} // namespace kx
