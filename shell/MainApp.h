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
class URLSession;
class VPNManager;
struct RootContext;

/// The application's start-up: wires the long-lived objects once, initialises the web-API
/// facade with the stored refresh token, registers the fonts, makes the one window and
/// the tray menu, and hands the tunnel settings to the VPN control.
class MainApp : public QObject {
    Q_OBJECT
public:
    MainApp(AppManager &manager, APIManager &apiManager, VPNManager &vpnManager, AppState &appState,
        std::shared_ptr<KeyChainRepository> keychainRepository, URLSession &session, QObject *parent = nullptr);
    ~MainApp() override;

    /// The initialiser's steps: stored refresh token, facade, fonts.
    QCoro::Task<void> initialize();
    /// The window and the tray menu; the window is shown.
    void launch();
    /// The start-up task of the root view: tunnel settings to the VPN control, and the
    /// termination mark for a dynamic service whose connection is already up.
    QCoro::Task<void> startupTask();

    MainWindow *window() const { return m_window.get(); }
    StatusBarController *statusBar() const { return m_statusBar; }
    /// Brings the window forward (a second start asked for it).
    void showWindow();
    /// What the root view works with: this application's long-lived objects.
    RootContext rootContext();

private:
    AppManager &m_manager;
    APIManager &m_apiManager;
    VPNManager &m_vpnManager;
    AppState &m_appState;
    std::shared_ptr<KeyChainRepository> m_keychainRepository;
    URLSession &m_session;
    std::unique_ptr<MainWindow> m_window;
    QPointer<StatusBarController> m_statusBar;
};

} // namespace kx
