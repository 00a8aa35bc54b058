#include "shell/StatusBarController.h"

#include "app/state/AppState.h"
#include "app/state/Navigation.h"
#include "app/state/NavigationStore.h"
#include "app/state/VPNAttemptState.h"
#include "design/localization/Localization.h"
#include "shell/TrayHostWatcher.h"
#include "theme/asset/KELDRIXAsset.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace kx {

using design::Localization;

StatusBarController::StatusBarController(AppState &appState, QWidget *window, LogoutAction logout, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_window(window)
    , m_logout(std::move(logout))
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setAccessibleName(Localization::localized("Tray_Menu"));
    // Sets the menu's minimum width.
    m_menu->setMinimumWidth(140);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusBarController::buildMenu);
    buildMenu();

    m_trayHosts = new TrayHostWatcher(this);
    connect(m_trayHosts, &TrayHostWatcher::availableChanged, this, [this](bool available) {
        if (available)
            makeTrayIcon();
    });
    if (m_trayHosts->isAvailable())
        makeTrayIcon();
}

void StatusBarController::makeTrayIcon()
{
    // The first QSystemTrayIcon fixes the toolkit's kind of tray for the process: made
    // only once a tray is there, so the kind chosen is one that can show it.
    if (m_trayIcon)
        return;
    m_trayIcon = new QSystemTrayIcon(this);
    const QImage icon = theme::KELDRIXAsset::appIcon.frameworkImage(QSize(64, 64));
    if (!icon.isNull())
        m_trayIcon->setIcon(QIcon(QPixmap::fromImage(icon)));
    m_trayIcon->setToolTip(QApplication::applicationName());
    m_trayIcon->setContextMenu(m_menu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showMainWindow();
    });
    // Shown whatever comes: the XEmbed kind embeds a shown icon again in a tray that
    // replaces the one that went away.
    m_trayIcon->show();
}

StatusBarController::~StatusBarController() = default;

bool StatusBarController::isTrayVisible() const
{
    return m_trayIcon && m_trayIcon->isVisible() && m_trayHosts->isAvailable();
}

void StatusBarController::buildMenu()
{
    // Logged in during this run: a user name kept by "save ID" alone is still a
    // logged-out user on the login screen.
    const bool loggedIn = m_appState.rootView() == RootStatus::navigation;
    m_menu->clear();

    QAction *open = m_menu->addAction(Localization::localized("Open"), this, &StatusBarController::openApp);
    QFont bold = open->font();
    bold.setBold(true);
    bold.setPointSizeF(13);
    open->setFont(bold);

    QAction *setting = m_menu->addAction(Localization::localized("Setting"));
    setting->setEnabled(loggedIn);
    if (loggedIn)
        connect(setting, &QAction::triggered, this, &StatusBarController::openSetting);

    m_menu->addAction(Localization::localized(loggedIn ? "Logout" : "Login"), this, &StatusBarController::loginout);
    m_menu->addSeparator();
    m_menu->addAction(Localization::localized("Exit"), this, &StatusBarController::terminateApp);
}

void StatusBarController::showMainWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // A display without a window system (offscreen) can neither raise nor activate.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void StatusBarController::openApp()
{
    showMainWindow();
}

void StatusBarController::openSetting()
{
    showMainWindow();
    m_appState.setCurrentTab(Tab::setting);
    m_appState.navigation().setPath({});
    m_appState.navigation().setHistory({});
    m_appState.navigation().push(Navigation::setting());
}

void StatusBarController::loginout()
{
    if (m_appState.rootView() != RootStatus::navigation) {
        m_appState.setIsShowScrollUp(false);
        m_appState.setRootView(RootStatus::login);
        showMainWindow();
        return;
    }
    // The question is asked in the window: a hidden window would hide it too.
    showMainWindow();
    QPointer<StatusBarController> self(this);
    m_appState.showPopup(PopupType::logout([self](bool confirmed) {
        if (!self || !confirmed)
            return;
        self->runLogout();
    }));
}

QCoro::Task<void> StatusBarController::runLogout()
{
    QPointer<AppState> state(&m_appState);
    const LogoutAction logout = m_logout;
    state->showPopup(PopupType(PopupType::Kind::indicator));
    state->navigation().setPath({});
    state->navigation().setHistory({});
    if (logout)
        co_await logout();
    // Whatever the logout met, the indicator closes at the end.
    if (!state)
        co_return;
    state->resetForLogout();
    state->showPopup(PopupType(PopupType::Kind::empty));
}

void StatusBarController::terminateApp()
{
    // Ends the event loop itself: quit() first asks every window to close, and the main window only hides
    // while the tray is there, which would cancel the exit.
    VPNAttemptState::requestQuit();
}

} // namespace kx
