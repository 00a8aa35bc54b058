#pragma once

#include "app/state/MemberType.h"
#include "app/state/NavigationStore.h"
#include "app/state/PopupType.h"
#include "app/state/RootStatus.h"
#include "platform/async/CancelToken.h"

#include <QChar>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

class SettingRepository;
class UserRepository;

/// The window's state shared by every screen: the root screen, the tab, the
/// root popup, the side-menu and scroll-up flags, the user, the tab area's
/// navigation and the two in-window shortcuts. One signal per field. Used on
/// the main thread only.
class AppState : public QObject {
    Q_OBJECT
public:
    /// The logout the settings screen hands to the confirmation's answer.
    using LogoutAction = std::function<QCoro::Task<void>()>;

    /// The one instance, over a store of its own on the container "UserInfo".
    static AppState &shared();

    /// Starts the load of the saved user and shortcuts from these repositories.
    AppState(std::shared_ptr<UserRepository> userRepository, std::shared_ptr<SettingRepository> settingRepository,
        QObject *parent = nullptr);
    ~AppState() override;

    bool isRootPopup() const { return m_isRootPopup; }
    void setIsRootPopup(bool on);
    const PopupType &rootPopup() const { return m_rootPopup; }
    RootStatus rootView() const { return m_rootView; }
    /// Stores the root screen; `login` and `navigation` also give the tab area a new, empty navigation.
    void setRootView(RootStatus root);
    Tab currentTab() const { return m_currentTab; }
    void setCurrentTab(Tab tab);
    bool isShowSideMenu() const { return m_isShowSideMenu; }
    void setIsShowSideMenu(bool on);
    bool isShowScrollUp() const { return m_isShowScrollUp; }
    void setIsShowScrollUp(bool on);
    const QString &username() const { return m_username; }
    void setUsername(const QString &name);
    MemberType userMemberType() const { return m_userMemberType; }
    void setUserMemberType(MemberType type);
    NavigationStore &navigation() const { return *m_navigation; }
    std::optional<QChar> connectShortcut() const { return m_connectShortcut; }
    void setConnectShortcut(std::optional<QChar> key);
    std::optional<QChar> disconnectShortcut() const { return m_disconnectShortcut; }
    void setDisconnectShortcut(std::optional<QChar> key);

    UserRepository &userRepository() const { return *m_userRepository; }
    SettingRepository &settingRepository() const { return *m_settingRepository; }

    /// Shows the popup (replacing one that is up), or closes the overlay for `empty`. A notice it
    /// replaces waits again, first in line; a close leaves a notice up.
    void showPopup(const PopupType &popup);
    /// Shows one of the application's own notices (the keyring's trouble, the local data, a page that did
    /// not open) once no popup is up: it never replaces one, and waits its turn behind earlier notices.
    void showNotice(const PopupType &notice);
    /// Shows `popup` as showPopup() does, unless a notice is up or waiting: then what is up gives way to
    /// the notices, and `popup` comes once they have been answered.
    void showAfterNotices(const PopupType &popup);
    /// Back to the login screen with the user fields emptied; shortcuts and popup stay, but for the
    /// connect popup (the logout ends its attempt).
    void resetForLogout();
    /// The logout confirmation's answer: on true shows the indicator for at least 1 s and
    /// until `logout` has finished, then empties the navigation and closes the popup.
    void handleLogoutAnswer(bool answer, LogoutAction logout);
    /// The confirmation's callback, holding this state weakly and `logout` strongly.
    PopupType::Answer logoutAnswerHandler(LogoutAction logout);

    /// True until the start-up load has run.
    bool isLoading() const { return m_loading; }

signals:
    void isRootPopupChanged();
    void rootPopupChanged();
    void rootViewChanged();
    void currentTabChanged();
    void isShowSideMenuChanged();
    void isShowScrollUpChanged();
    void usernameChanged();
    void userMemberTypeChanged();
    void navigationReplaced();
    void connectShortcutChanged();
    void disconnectShortcutChanged();
    void loaded();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> runLogoutAnswer(LogoutAction logout);
    void replaceNavigation();
    /// The first waiting notice, when no popup is up.
    void showWaiting();

    bool m_isRootPopup = false;
    PopupType m_rootPopup;
    /// The notices (and a popup that comes after them) waiting for the overlay to be free.
    std::deque<PopupType> m_waiting;
    /// The popup up came from the waiting line.
    bool m_waitingShown = false;
    /// showPopup() is replacing the popup: the overlay's passing "no popup" is no gap.
    bool m_replacing = false;
    RootStatus m_rootView = RootStatus::splash;
    Tab m_currentTab = Tab::vpn;
    bool m_isShowSideMenu = false;
    bool m_isShowScrollUp = false;
    QString m_username;
    MemberType m_userMemberType = MemberType::unknown;
    QPointer<NavigationStore> m_navigation;
    std::optional<QChar> m_connectShortcut;
    std::optional<QChar> m_disconnectShortcut;
    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<SettingRepository> m_settingRepository;
    bool m_loading = true;
    /// Ends the waits of tasks still running when the state goes away.
    CancelToken m_lifetime = CancelToken::make();
};

} // namespace kx
