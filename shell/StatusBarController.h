#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace kx {

class AppState;
class TrayHostWatcher;

/// The application's tray icon and its menu: open the window, open the settings, log in
/// or out, quit. The menu's entries are rebuilt each time it opens, so they follow the
/// login state of that moment. The tray is the window's way back once closing it has
/// hidden it (see MainWindow). The icon is made when a tray first appears, at start or
/// later, and stays for the process.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    /// Logs the user out (the account use case's logout in the application).
    using LogoutAction = std::function<QCoro::Task<void>()>;

    StatusBarController(AppState &appState, QWidget *window, LogoutAction logout, QObject *parent = nullptr);
    ~StatusBarController() override;

    /// Rebuilds the entries for the current login state.
    void buildMenu();
    QMenu *menu() const { return m_menu.get(); }
    /// Null until a tray has appeared.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    /// Whether the icon is shown in a tray.
    bool isTrayVisible() const;

    void openApp();
    void openSetting();
    void loginout();
    void terminateApp();
    /// Shows the window and brings it to the front.
    void showMainWindow();

private:
    QCoro::Task<void> runLogout();
    void makeTrayIcon();

    AppState &m_appState;
    QPointer<QWidget> m_window;
    LogoutAction m_logout;
    std::unique_ptr<QMenu> m_menu;
    TrayHostWatcher *m_trayHosts = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
};

} // namespace kx
