/*
 * Implements the view model base: setters that signal only on a real change, and the shared
 * network-error routine that probes an OpenVPN tunnel and retries after stopping it. It also sorts
 * a failed request's exception into a kind and logs out after an expired session. The coroutines
 * copy what they need into locals before they suspend.
 */
#include "screens/base/ViewModel.h"

#include "api/base/APIClientError.h"
#include "api/client/URLError.h"
#include "api/facade/APIManager.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/usecase/AccountUseCase.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "screens/base/Assign.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/base/ScreensLog.h"

#include <QPointer>

namespace kx {

Q_LOGGING_CATEGORY(lcScreens, "keldrix.screens")

namespace {

// The pause between disconnecting a stopped tunnel and running the retry.
constexpr auto retryPause = std::chrono::milliseconds(300);

} // namespace

// The cancelable object is a child of the model, so it is deleted with the model, and every
// connection whose context it is ends then.
ViewModel::ViewModel(const ViewModelShared &shared, QObject *parent)
    : QObject(parent)
    , m_manager(shared.manager)
    , m_appState(shared.appState)
    , m_apiManager(shared.apiManager)
    , m_vpnManager(shared.vpnManager)
    , m_keychainRepository(shared.keychainRepository)
    , m_cancelable(new QObject(this))
{ }

ViewModel::~ViewModel() = default;

void ViewModel::setIsRefresh(bool on)
{
    if (m_isRefresh == on)
        return;
    m_isRefresh = on;
    emit isRefreshChanged();
}

void ViewModel::setIsShowIndicator(bool on)
{
    if (m_isShowIndicator == on)
        return;
    m_isShowIndicator = on;
    emit isShowIndicatorChanged();
}

void ViewModel::setPageData(const PageModel &page)
{
    // assign compares with PageModel's equality, so an identical page emits nothing.
    if (assign(m_pageData, page))
        emit pageDataChanged();
}

void ViewModel::setStatus(APIStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

// Touches only the VPN control, the clock and the notification centre, which outlive every
// screen: the model may be gone by the time a wait ends.
QCoro::Task<void> ViewModel::handleNetworkError(Retry retry)
{
    // Taken as a local reference before the first suspension: the control outlives the model,
    // while reading m_vpnManager later would go through this.
    ScreenVPNControl &vpn = m_vpnManager;
    const auto current = vpn.current();
    // No VPN, or one that is not OpenVPN: there is nothing to probe, only the network-error popup.
    if (!current || current->type != VPNType::openVPN) {
        AppNotification::postPopup(PopupType(PopupType::Kind::networkError));
        co_return;
    }
    std::optional<OpenVPNMessageResponse> answer;
    try {
        answer = co_await vpn.openVPNMessage(OpenVPNMessageRequest::status, CancelToken());
    } catch (const std::exception &error) {
        qCDebug(lcScreens) << "network error: the tunnel did not answer:" << error.what();
    }
    // A thrown or empty answer, or any case besides disconnected and stop, counts as a running
    // tunnel.
    const bool stopped = answer
        && (answer->kind() == OpenVPNMessageResponse::Case::disconnected
            || answer->kind() == OpenVPNMessageResponse::Case::stop);
    if (!stopped) {
        AppNotification::postPopup(PopupType(PopupType::Kind::networkError));
        co_return;
    }
    AppNotification::postPopup(PopupType(PopupType::Kind::disconnect));
    try {
        co_await vpn.disconnect();
    } catch (const std::exception &error) {
        // The host did not take the stop: the VPN is still in use, and the user is told instead of a retry.
        qCWarning(lcScreens) << "network error: the VPN could not be stopped:" << error.what();
        AppNotification::postPopup(PopupType(PopupType::Kind::networkError));
        co_return;
    }
    try {
        co_await Clock::shared().sleep(retryPause);
    } catch (const CancellationError &) {
        // A cut-short pause changes nothing: the retry still runs.
    }
    // An empty Retry is skipped, but the popup still closes.
    if (retry) {
        try {
            co_await retry();
        } catch (...) {
            // The screen keeps whatever state the retry left; the popup closes all the same.
            qCDebug(lcScreens) << "network error: the retry failed";
        }
    }
    // A default PopupType is posted to close the disconnect popup.
    AppNotification::postPopup(PopupType());
}

bool ViewModel::isTransportFailure(const URLError &error)
{
    // Only the five reachability and time-out codes count; the others fall out of the switch to
    // false.
    switch (error.code()) {
    case URLError::Code::timedOut:
    case URLError::Code::cannotFindHost:
    case URLError::Code::cannotConnectToHost:
    case URLError::Code::networkConnectionLost:
    case URLError::Code::notConnectedToInternet:
        return true;
    case URLError::Code::secureConnectionFailed:
    case URLError::Code::serverCertificateUntrusted:
    case URLError::Code::dataLengthExceedsMaximum:
    case URLError::Code::unknown:
        break;
    }
    return false;
}

bool ViewModel::isTransportFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError &urlError) {
        return isTransportFailure(urlError);
    } catch (...) {
        return false;
    }
}

// The catch order decides the kind: an APIClientError other than unauthorized counts as network, a
// timedOut URLError as network, a serverCertificateUntrusted one as other, and any other exception
// as other.
ViewModel::RequestFailure ViewModel::triageFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &apiError) {
        return apiError.errorCase() == APIClientError::Case::unauthorized ? RequestFailure::expiredSession
                                                                          : RequestFailure::network;
    } catch (const URLError &urlError) {
        // A stopped tunnel shows up as no network or a time-out, which is what the routine tells apart.
        return isTransportFailure(urlError) ? RequestFailure::network : RequestFailure::other;
    } catch (...) {
        return RequestFailure::other;
    }
}

QCoro::Task<void> ViewModel::logoutToLogin()
{
    AppManager &manager = m_manager;
    // The QPointer becomes null if the AppState is deleted while the logout is awaited, so the
    // reset is then skipped.
    QPointer<AppState> state(&m_appState);
    try {
        co_await manager.accountUseCase().logout();
    } catch (const std::exception &error) {
        qCDebug(lcScreens) << "logout after unauthorized failed:" << error.what();
    }
    if (state)
        state->resetForLogout();
}

} // namespace kx
