#pragma once

#include "api/base/APIStatus.h"
#include "app/usecase/PageModel.h"

#include <QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

namespace kx {

class APIManager;
class AppManager;
class AppState;
class KeyChainRepository;
class ScreenVPNControl;
class URLError;
class VPNAttemptState;
class VPNResetControl;

/// The long-lived objects every screen's view model works with.
struct ViewModelShared {
    AppManager &manager;
    AppState &appState;
    APIManager &apiManager;
    ScreenVPNControl &vpnManager;
    std::shared_ptr<KeyChainRepository> keychainRepository;
    /// The settings screen's VPN reset, over the VPN manager behind vpnManager.
    VPNResetControl &vpnReset;
    /// The application's one connect attempt, run on vpnManager.
    VPNAttemptState &attempts;
};

/// The base of every screen's view model: the request flags, the paging position, the
/// shared objects, the subscriptions that live as long as the model, and the one reaction
/// to a failed web-API request (handleNetworkError). Main thread only.
class ViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefresh READ isRefresh WRITE setIsRefresh NOTIFY isRefreshChanged)
    Q_PROPERTY(bool isShowIndicator READ isShowIndicator WRITE setIsShowIndicator NOTIFY isShowIndicatorChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY pageDataChanged)
public:
    /// A screen's repeat of its failed request; it may throw (what it throws is dropped).
    using Retry = std::function<QCoro::Task<void>()>;

    explicit ViewModel(const ViewModelShared &shared, QObject *parent = nullptr);
    ~ViewModel() override;

    bool isRefresh() const { return m_isRefresh; }
    void setIsRefresh(bool on);
    bool isShowIndicator() const { return m_isShowIndicator; }
    void setIsShowIndicator(bool on);
    APIStatus status() const { return m_status; }
    void setStatus(APIStatus status);
    const PageModel &pageData() const { return m_pageData; }
    void setPageData(const PageModel &page);
    /// The list's total as the server last reported it (a list screen's header shows it).
    qint64 totalCount() const { return m_pageData.totalCount; }

    AppManager &manager() const { return m_manager; }
    AppState &appState() const { return m_appState; }
    APIManager &apiManager() const { return m_apiManager; }
    ScreenVPNControl &vpnManager() const { return m_vpnManager; }
    const std::shared_ptr<KeyChainRepository> &keychainRepository() const { return m_keychainRepository; }
    /// The context of the model's subscriptions (notification observers, connections): they
    /// end with the model.
    QObject *cancelable() const { return m_cancelable; }

    /// No network, or no answer in time: a transport failure the network-error routine is for, as it is
    /// for an API error (a stopped tunnel shows up so). A refused certificate or an oversized answer is not.
    static bool isTransportFailure(const URLError &error);
    /// The same of any error: false for one that is not a URLError.
    static bool isTransportFailure(const std::exception_ptr &error);

    /// What a failed web-API request calls for.
    enum class RequestFailure {
        /// No network, no answer in time, or an error answer of the web API: the network-error routine
        /// (handleNetworkError) tells a dead network from a stopped tunnel.
        network,
        /// The web API no longer takes the session (unauthorized): a screen that ends the session on it
        /// logs out (logoutToLogin).
        expiredSession,
        /// Anything else (a refused certificate, an oversized answer, a cancelled wait): no routine of
        /// its own.
        other,
    };
    /// The one triage of a failed request's error, for every screen.
    static RequestFailure triageFailure(const std::exception_ptr &error);

signals:
    void isRefreshChanged();
    void isShowIndicatorChanged();
    void statusChanged();
    void pageDataChanged();

protected:
    // The paging loader answers its list's failures with these; tests reach them through the access.
    friend class PagedListLoader;
    friend class ViewModelTestAccess;

    /// After a failed web-API request of the screen: with no OpenVPN tunnel in use, or a
    /// tunnel that still runs or does not answer, shows the network-error popup. A tunnel
    /// that has stopped is disconnected behind the disconnect popup, and after 0.3 s the
    /// retry runs and the popup closes. Never fails; safe when the model goes away meanwhile
    /// (the retry must hold the model weakly).
    QCoro::Task<void> handleNetworkError(Retry retry = {});
    /// Logs the account out (a failure is ignored) and returns the window to its login
    /// screen: the answer to `unauthorized`.
    QCoro::Task<void> logoutToLogin();

private:
    bool m_isRefresh = false;
    bool m_isShowIndicator = false;
    APIStatus m_status = APIStatus::idle;
    PageModel m_pageData;
    AppManager &m_manager;
    AppState &m_appState;
    APIManager &m_apiManager;
    ScreenVPNControl &m_vpnManager;
    std::shared_ptr<KeyChainRepository> m_keychainRepository;
    QObject *m_cancelable;
};

} // namespace kx
