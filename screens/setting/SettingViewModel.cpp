/*
 * Holds the settings screen's state: the key list, the two shortcut indices, the switch flags and
 * which list is open. It emits changed whenever any of these change. Construction starts a load.
 * perform() runs each action as a detached coroutine. Switch flips stay in memory until Save
 * writes the shortcuts, the login item and auto login, in that order. Reset and logout only ask
 * for confirmation, then do their work on the shared objects.
 */
#include "screens/setting/SettingViewModel.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/manager/AppManager.h"
#include "app/repository/SettingRepository.h"
#include "app/state/AppState.h"
#include "app/usecase/AccountUseCase.h"
#include "app/usecase/SettingUseCase.h"
#include "app/utility/AppNotification.h"
#include "app/utility/Utility.h"
#include "design/localization/Localization.h"
#include "platform/async/Detach.h"
#include "screens/base/Assign.h"
#include "screens/base/ScreensLog.h"
#include "screens/setting/VPNResetControl.h"

#include <QDebug>
#include <QPointer>

namespace kx {

namespace {

// Entry 0 is the localized text for no key, and entries 1 to 14 are the keys. So index 1 is "1",
// index 11 is "Q", and index 0 means no shortcut.
QStringList makeKeyList()
{
    QStringList list { design::Localization::localized(QStringLiteral("Not_Use")) };
    for (const char *key : { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Q", "W", "A", "S" })
        list << QString::fromLatin1(key);
    return list;
}

/// The logout of the confirmation's answer. It works on the shared objects only: the
/// screen goes away as the window returns to the login screen.
AppState::LogoutAction logoutAction(AppManager &manager, AppState &appState)
{
    // The state is held through a QPointer because it may be gone once the logout returns. The
    // manager is captured by reference.
    QPointer<AppState> state(&appState);
    return [&manager, state]() -> QCoro::Task<void> {
        co_await manager.accountUseCase().logout();
        if (state)
            state->resetForLogout();
    };
}

} // namespace

SettingViewModel::SettingViewModel(
    const ViewModelShared &shared, VPNResetControl &vpnReset, AutostartEntry autostart, QObject *parent)
    : ViewModel(shared, parent)
    , m_keyList(makeKeyList())
    , m_vpnReset(vpnReset)
    , m_autostart(std::move(autostart))
{
    // The load starts as soon as the model exists, with the model as the context of the detached
    // task.
    detach(this, action(Action::appear()), "settings: load");
}

SettingViewModel::~SettingViewModel() = default;

void SettingViewModel::perform(Action action)
{
    detach(this, this->action(action), "settings: action");
}

QCoro::Task<void> SettingViewModel::action(Action action)
{
    switch (action.kind) {
    // A toggle only flips the in-memory flag and re-renders; nothing is stored until save.
    case Action::Kind::toggle:
        switch (action.type) {
        case SettingCheckboxType::saveID:
            m_isSaveID = !m_isSaveID;
            break;
        case SettingCheckboxType::autoLogin:
            m_isAutoLogin = !m_isAutoLogin;
            // Kept in the keyring: a keyring in trouble is named at once, at the first action it affects.
            if (m_isAutoLogin)
                manager().tellKeyringTrouble(appState());
            break;
        case SettingCheckboxType::startup:
            m_isCheckStartup = !m_isCheckStartup;
            break;
        }
        emit changed();
        co_return;
    case Action::Kind::appear:
        co_await loadSettings();
        co_return;
    case Action::Kind::reset:
        showReset();
        co_return;
    case Action::Kind::logout:
        showLogout();
        co_return;
    case Action::Kind::save:
        co_await saveSettings();
        co_return;
    }
}

// After each await the model may have been destroyed, so the QPointer is checked before any member
// is touched. A fetch that throws leaves its value empty, and the defaults below apply.
QCoro::Task<void> SettingViewModel::loadSettings()
{
    QPointer<SettingViewModel> self(this);
    SettingUseCase usecase(manager().userRepository(), manager().settingRepository());
    std::optional<std::pair<std::optional<QString>, std::optional<QString>>> shortcuts;
    try {
        shortcuts = co_await usecase.fetchShortcut();
    } catch (const std::exception &error) {
        qCDebug(lcScreensSetting) << "settings: shortcuts unreadable:" << error.what();
    }
    if (!self)
        co_return;
    std::optional<std::pair<bool, bool>> options;
    try {
        options = co_await usecase.fetchSettings();
    } catch (const std::exception &error) {
        qCDebug(lcScreensSetting) << "settings: options unreadable:" << error.what();
    }
    if (!self)
        co_return;
    // The search starts at 1, so the localized entry 0 can never match. "Q" gives 11, and text not
    // in the list gives no index.
    const auto indexOf = [this](const std::optional<QString> &text) -> std::optional<int> {
        // Entry 0 is never stored: only the keys can match.
        const qsizetype index = text ? m_keyList.indexOf(*text, 1) : -1;
        return index > 0 ? std::optional<int>(int(index)) : std::nullopt;
    };
    if (shortcuts) {
        // A stored key that is not found leaves the current index as it was rather than clearing
        // it.
        if (const auto index = indexOf(shortcuts->first))
            m_indexConnect = index;
        if (const auto index = indexOf(shortcuts->second))
            m_indexDisconnect = index;
    }
    m_isCheckStartup = m_autostart.isEnabled();
    // The start-at-login switch reads the autostart entry itself. Auto login reads the second
    // fetched value, or is off when the fetch failed.
    m_isAutoLogin = options ? options->second : false;
    m_loaded = true;
    emit changed();
    emit loaded();
}

QCoro::Task<void> SettingViewModel::saveSettings()
{
    QPointer<SettingViewModel> self(this);
    AppState &state = appState();
    auto settings = manager().settingRepository();
    SettingUseCase usecase(manager().userRepository(), settings);
    // Entry 0, an empty index or an out-of-range index all become no key, which clears that
    // shortcut.
    const auto keyAt = [this](std::optional<int> index) -> std::optional<QString> {
        const auto valid = validIndex(index);
        return valid && *valid >= 1 ? std::optional<QString>(m_keyList.at(*valid)) : std::nullopt;
    };
    const std::optional<QString> connect = keyAt(m_indexConnect);
    const std::optional<QString> disconnect = keyAt(m_indexDisconnect);
    const bool autoLogin = m_isAutoLogin;
    // Only two set shortcuts that are equal count as the same keys; two cleared shortcuts do not.
    const bool sameKeys = connect && disconnect && *connect == *disconnect;
    bool saved = true;

    if (sameKeys) {
        // The stored shortcuts stay; the switches are saved all the same.
        state.showPopup(PopupType(PopupType::Kind::shortcutFail));
    } else {
        try {
            co_await usecase.setShortcut(connect, disconnect);
        } catch (const std::exception &error) {
            qCDebug(lcScreensSetting) << "settings: shortcuts not saved:" << error.what();
            saved = false;
        }
        if (!self)
            co_return;
        if (!saved) {
            state.showPopup(PopupType(PopupType::Kind::saveFail));
            // A failed shortcut write stops the save before the login item and auto login are
            // touched.
            co_return;
        }
    }
    // At this point saved is always true, so its value is the login item's result.
    saved = updateLoginItem() && saved;
    try {
        // Written through the repository: its failure must reach the user, and the same
        // save also carries a cleared shortcut into the store.
        co_await settings->setAutoLogin(autoLogin);
    } catch (const std::exception &error) {
        qCDebug(lcScreensSetting) << "settings: auto login not saved:" << error.what();
        saved = false;
    }
    if (!saved) {
        state.showPopup(PopupType(PopupType::Kind::saveFail));
        co_return;
    }
    // When the keys were equal, the shortcut-fail popup has already been shown. No success popup
    // is shown, and the window's shortcuts stay as they were.
    if (!sameKeys) {
        // The window's shortcuts follow the stored ones at once.
        state.setConnectShortcut(connect ? keyEquivalent(*connect) : std::nullopt);
        state.setDisconnectShortcut(disconnect ? keyEquivalent(*disconnect) : std::nullopt);
        state.showPopup(PopupType(PopupType::Kind::saveSetting));
    }
}

// Only AutostartError is caught and turned into false; any other exception passes to the caller.
bool SettingViewModel::updateLoginItem()
{
    try {
        m_autostart.setEnabled(m_isCheckStartup);
        return true;
    } catch (const AutostartError &error) {
        // The switch keeps the user's choice; the failed save is reported.
        qCDebug(lcScreensSetting) << "[SettingViewModel] Login item toggle error:" << error.what();
        return false;
    }
}

void SettingViewModel::showReset()
{
    QPointer<SettingViewModel> self(this);
    // The handler acts only on a yes and only while the model is alive. The reset is detached on
    // the app state, so it keeps running after the screen goes away.
    appState().showPopup(PopupType::reset([self](bool answer) {
        if (!answer || !self)
            return;
        detach(&self->appState(), resetVPN(self->apiManager(), self->m_vpnReset, self->keychainRepository()),
            "settings: VPN reset");
    }));
}

void SettingViewModel::showLogout()
{
    AppState &state = appState();
    state.showPopup(PopupType::logout(state.logoutAnswerHandler(logoutAction(manager(), state))));
}

QCoro::Task<void> resetVPN(
    APIManager &apiManager, VPNResetControl &vpn, std::shared_ptr<KeyChainRepository> keychainRepository)
{
    // The indicator popup is shown first. The subscription ID is read before anything stops.
    AppNotification::postPopup(PopupType(PopupType::Kind::indicator));
    const std::optional<QString> subID = vpn.currentSubID();
    bool failed = false;
    try {
        co_await vpn.stopAll();
        // Takes over a refresh token the extension renewed before it stopped.
        const std::function<void()> readToken = [keychainRepository] { keychainRepository->getToken(); };
        co_await runSparingKeyring(readToken, "taking over the renewed token");
        // The termination request is sent only when one is pending and an ID is known. The flag is
        // cleared only after the request succeeds.
        if (vpn.isNeedTerminated() && subID) {
            co_await apiManager.requestTerminated(*subID, APIVersion::v2);
            vpn.setIsNeedTerminated(false);
        }
    } catch (const std::exception &error) {
        qCDebug(lcScreensSetting) << "settings: VPN reset failed:" << error.what();
        failed = true;
    }
    if (failed) {
        // No system settings pane to open here: the popup's text says what to do.
        AppNotification::postPopup(PopupType::resetFail({}));
    } else {
        NotificationCenter::shared().post(AppNotification::listRefresh);
        AppNotification::postPopup(PopupType(PopupType::Kind::resetComplete));
    }
    // The system extension is uninstalled whether or not the reset succeeded, after its popup is
    // shown.
    vpn.uninstallSystemExtension();
}

std::optional<int> SettingViewModel::validIndex(std::optional<int> index) const
{
    // Valid indices run from 0 to size - 1. With 15 entries, 14 is kept and 15 gives no index.
    if (index && *index >= 0 && *index < m_keyList.size())
        return index;
    return std::nullopt;
}

QString SettingViewModel::keyText(std::optional<int> index) const
{
    return m_keyList.at(validIndex(index).value_or(0));
}

void SettingViewModel::setIndexConnect(std::optional<int> index)
{
    // An out-of-range index is stored as no index. changed is emitted only when assign reports a
    // change.
    if (assign(m_indexConnect, validIndex(index)))
        emit changed();
}

void SettingViewModel::setIndexDisconnect(std::optional<int> index)
{
    if (assign(m_indexDisconnect, validIndex(index)))
        emit changed();
}

void SettingViewModel::setIsShowConnectList(bool on)
{
    // changed is emitted only when assign reports a change, so setting the same value again does
    // not re-render.
    if (assign(m_isShowConnectList, on))
        emit changed();
}

void SettingViewModel::setIsShowDisconnectList(bool on)
{
    if (assign(m_isShowDisconnectList, on))
        emit changed();
}

} // namespace kx
