#pragma once

#include "platform/autostart/AutostartEntry.h"
#include "screens/base/ViewModel.h"
#include "screens/common/AccountEnums.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace kx {

class VPNResetControl;

/// The settings screen's state and actions: the auto-login and start-at-login switches,
/// the two in-window shortcuts with their drop-downs, saving them, the VPN reset and the
/// logout. Nothing is stored before `save`; one `changed` signal for every field.
class SettingViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(bool isAutoLogin READ isAutoLogin NOTIFY changed)
    Q_PROPERTY(bool isSaveID READ isSaveID NOTIFY changed)
    Q_PROPERTY(bool isCheckStartup READ isCheckStartup NOTIFY changed)
    Q_PROPERTY(QStringList keyList READ keyList CONSTANT)
    Q_PROPERTY(int connectIndex READ connectIndex NOTIFY changed)
    Q_PROPERTY(int disconnectIndex READ disconnectIndex NOTIFY changed)
    Q_PROPERTY(bool isShowConnectList READ isShowConnectList WRITE setIsShowConnectList NOTIFY changed)
    Q_PROPERTY(bool isShowDisconnectList READ isShowDisconnectList WRITE setIsShowDisconnectList NOTIFY changed)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loaded)
public:
    /// The user's events of the screen.
    struct Action {
        enum class Kind { toggle, appear, reset, logout, save };
        Kind kind;
        SettingCheckboxType type = SettingCheckboxType::autoLogin; ///< `toggle` only

        static Action toggle(SettingCheckboxType type) { return { Kind::toggle, type }; }
        static Action appear() { return { Kind::appear }; }
        static Action reset() { return { Kind::reset }; }
        static Action logout() { return { Kind::logout }; }
        static Action save() { return { Kind::save }; }
    };

    /// Starts the load of the stored settings.
    SettingViewModel(
        const ViewModelShared &shared, VPNResetControl &vpnReset, AutostartEntry autostart, QObject *parent = nullptr);
    ~SettingViewModel() override;

    /// How the screen hands over an event: the handling runs on its own, bound to this model.
    void perform(Action action);

    bool isAutoLogin() const { return m_isAutoLogin; }
    bool isSaveID() const { return m_isSaveID; }
    bool isCheckStartup() const { return m_isCheckStartup; }
    /// Entry 0 is "no shortcut", then the 14 keys.
    const QStringList &keyList() const { return m_keyList; }
    std::optional<int> indexConnect() const { return m_indexConnect; }
    /// An index that names no entry counts as none.
    void setIndexConnect(std::optional<int> index);
    std::optional<int> indexDisconnect() const { return m_indexDisconnect; }
    void setIndexDisconnect(std::optional<int> index);
    /// indexConnect() and indexDisconnect() as the properties give them: -1 for none.
    int connectIndex() const { return m_indexConnect.value_or(-1); }
    int disconnectIndex() const { return m_indexDisconnect.value_or(-1); }
    bool isShowConnectList() const { return m_isShowConnectList; }
    void setIsShowConnectList(bool on);
    bool isShowDisconnectList() const { return m_isShowDisconnectList; }
    void setIsShowDisconnectList(bool on);
    /// The text a drop-down box shows for `index` (entry 0 when unset).
    QString keyText(std::optional<int> index) const;

    /// True once the start-up load has run.
    bool isLoaded() const { return m_loaded; }

signals:
    void changed();
    void loaded();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// Handles one event; ends when its work is done (for `save` after the last write).
    QCoro::Task<void> action(Action action);

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> saveSettings();
    /// Applies the start-at-login switch; false when the entry could not be written or removed.
    bool updateLoginItem();
    void showReset();
    void showLogout();
    std::optional<int> validIndex(std::optional<int> index) const;

    bool m_isAutoLogin = false;
    bool m_isSaveID = false;
    const QStringList m_keyList;
    bool m_isShowConnectList = false;
    std::optional<int> m_indexConnect;
    bool m_isShowDisconnectList = false;
    std::optional<int> m_indexDisconnect;
    bool m_isCheckStartup = false;
    bool m_loaded = false;
    VPNResetControl &m_vpnReset;
    AutostartEntry m_autostart;
};

/// The VPN reset: stops every VPN, tells the web API that a session ended when that is due,
/// and reports through the root popup. Uses only the services given, so it finishes when
/// the screen that started it has gone.
QCoro::Task<void> resetVPN(
    APIManager &apiManager, VPNResetControl &vpn, std::shared_ptr<KeyChainRepository> keychainRepository);

} // namespace kx
