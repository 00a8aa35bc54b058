#include "app/state/AppState.h"

#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/store/CoreDataStore.h"
#include "app/utility/AppLog.h"
#include "app/utility/Utility.h"
#include "platform/async/Clock.h"

#include <QDebug>

namespace kx {

namespace {

template <typename T, typename Task> QCoro::Task<std::optional<T>> orNothing(Task task)
{
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        // A failed read leaves the field empty; the next step runs all the same.
        qCDebug(lcAppState) << "AppState: start-up read failed:" << error.what();
        co_return std::nullopt;
    }
}

} // namespace

AppState &AppState::shared()
{
    static AppState *state = [] {
        auto store = std::make_shared<CoreDataStore>(PersistentContainer::named(QStringLiteral("UserInfo")), false);
        return new AppState(
            std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
    }();
    return *state;
}

AppState::AppState(std::shared_ptr<UserRepository> userRepository, std::shared_ptr<SettingRepository> settingRepository,
    QObject *parent)
    : QObject(parent)
    , m_navigation(new NavigationStore(this))
    , m_userRepository(std::move(userRepository))
    , m_settingRepository(std::move(settingRepository))
{
    load();
}

AppState::~AppState()
{
    m_lifetime.cancel();
}

QCoro::Task<void> AppState::load()
{
    QPointer<AppState> self(this);
    // The repositories are held here too, so a state destroyed mid-load leaves them alive.
    auto users = m_userRepository;
    auto settings = m_settingRepository;
    const auto id = co_await orNothing<std::optional<QString>>(users->getUserID());
    if (!self)
        co_return;
    setUsername(id.value_or(std::nullopt).value_or(QString()));
    const auto connect = co_await orNothing<std::optional<QString>>(settings->getShortcutConnect());
    if (!self)
        co_return;
    setConnectShortcut(connect && *connect ? keyEquivalent(**connect) : std::nullopt);
    const auto disconnect = co_await orNothing<std::optional<QString>>(settings->getShortcutDisconnect());
    if (!self)
        co_return;
    setDisconnectShortcut(disconnect && *disconnect ? keyEquivalent(**disconnect) : std::nullopt);
    m_loading = false;
    emit loaded();
}

void AppState::setIsRootPopup(bool on)
{
    m_isRootPopup = on;
    emit isRootPopupChanged();
    if (on || m_replacing)
        return;
    // Closed by its own button: the button's action runs first and may show the next popup itself.
    m_waitingShown = false;
    QMetaObject::invokeMethod(this, &AppState::showWaiting, Qt::QueuedConnection);
}

void AppState::setRootView(RootStatus root)
{
    m_rootView = root;
    if (root == RootStatus::login || root == RootStatus::navigation)
        replaceNavigation();
    emit rootViewChanged();
}

void AppState::replaceNavigation()
{
    NavigationStore *old = m_navigation;
    m_navigation = new NavigationStore(this);
    // Views may still hold the old store until they take the new one.
    if (old)
        old->deleteLater();
    emit navigationReplaced();
}

void AppState::setCurrentTab(Tab tab)
{
    m_currentTab = tab;
    emit currentTabChanged();
}

void AppState::setIsShowSideMenu(bool on)
{
    m_isShowSideMenu = on;
    emit isShowSideMenuChanged();
}

void AppState::setIsShowScrollUp(bool on)
{
    m_isShowScrollUp = on;
    emit isShowScrollUpChanged();
}

void AppState::setUsername(const QString &name)
{
    m_username = name;
    emit usernameChanged();
}

void AppState::setUserMemberType(MemberType type)
{
    m_userMemberType = type;
    emit userMemberTypeChanged();
}

void AppState::setConnectShortcut(std::optional<QChar> key)
{
    m_connectShortcut = key;
    emit connectShortcutChanged();
}

void AppState::setDisconnectShortcut(std::optional<QChar> key)
{
    m_disconnectShortcut = key;
    emit disconnectShortcutChanged();
}

void AppState::showPopup(const PopupType &popup)
{
    const bool close = popup.kind() == PopupType::Kind::empty;
    if (m_waitingShown && m_isRootPopup) {
        // A close is meant for a popup the notice already took the place of: the notice stays up.
        if (close)
            return;
        m_waiting.push_front(m_rootPopup);
    }
    m_waitingShown = false;
    m_replacing = true;
    setIsRootPopup(false);
    m_rootPopup = popup;
    emit rootPopupChanged();
    setIsShowScrollUp(false);
    // The view animates the overlay in (ease-out, 0.2 s) when this turns true.
    if (!close)
        setIsRootPopup(true);
    m_replacing = false;
    if (close)
        showWaiting();
}

void AppState::showNotice(const PopupType &notice)
{
    if (notice.kind() == PopupType::Kind::empty)
        return;
    m_waiting.push_back(notice);
    showWaiting();
}

void AppState::showAfterNotices(const PopupType &popup)
{
    if (!m_waitingShown && m_waiting.empty()) {
        showPopup(popup);
        return;
    }
    m_waiting.push_back(popup);
    // What is up (the indicator `popup` was to replace) gives way to the first notice.
    if (!m_waitingShown)
        showPopup(PopupType());
}

void AppState::showWaiting()
{
    if (m_isRootPopup || m_replacing || m_waiting.empty())
        return;
    const PopupType next = m_waiting.front();
    m_waiting.pop_front();
    showPopup(next);
    m_waitingShown = true;
}

void AppState::resetForLogout()
{
    setIsShowSideMenu(false);
    setIsShowScrollUp(false);
    m_navigation->setPath({});
    m_navigation->setHistory({});
    setRootView(RootStatus::login);
    setCurrentTab(Tab::vpn);
    setUsername(QString());
    setUserMemberType(MemberType::unknown);
    // The logout ended the attempt that popup stood for: over the login screen it would only wait for a
    // cancel.
    if (m_rootPopup.kind() == PopupType::Kind::connect)
        showPopup(PopupType());
}

void AppState::handleLogoutAnswer(bool answer, LogoutAction logout)
{
    if (!answer)
        return;
    runLogoutAnswer(std::move(logout));
}

PopupType::Answer AppState::logoutAnswerHandler(LogoutAction logout)
{
    QPointer<AppState> self(this);
    return [self, logout = std::move(logout)](bool answer) {
        if (self)
            self->handleLogoutAnswer(answer, logout);
    };
}

QCoro::Task<void> AppState::runLogoutAnswer(LogoutAction logout)
{
    QPointer<AppState> self(this);
    const CancelToken lifetime = m_lifetime;
    showPopup(PopupType(PopupType::Kind::indicator));
    // Both start now: the indicator stays at least 1 s and until the logout has finished.
    auto wait = Clock::shared().sleep(std::chrono::seconds(1), lifetime);
    auto action = logout();
    bool waited = true;
    try {
        co_await std::move(wait);
    } catch (const CancellationError &) {
        waited = false;
    }
    try {
        co_await std::move(action);
    } catch (const std::exception &error) {
        // The logout reports its own failures; the window goes on all the same.
        qCDebug(lcAppState) << "AppState: logout failed:" << error.what();
    }
    if (!waited || !self)
        co_return;
    self->m_navigation->setPath({});
    self->m_navigation->setHistory({});
    self->showPopup(PopupType());
}

} // namespace kx
