#include "screens/vpnlist/VPNListViewModel.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/AppState.h"
#include "app/usecase/AccountUseCase.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "screens/base/MinimumWait.h"
#include "screens/base/ScreenVPNControl.h"
#include "vpn/types/ConnectionNotification.h"

#include <QPointer>
#include <iostream>

namespace kx {

namespace {

/// The view model still stands and is not being torn down; checked after every await.
bool alive(const QPointer<VPNListViewModel> &self, const CancelToken &lifetime)
{
    return self && !lifetime.isCancelled();
}

/// Splits a page into its ended and its active services, each in the server's order.
std::pair<QList<ServiceModel>, QList<ServiceModel>> splitEnded(const QList<ServiceModel> &services)
{
    QList<ServiceModel> ended;
    QList<ServiceModel> active;
    for (const auto &service : services)
        (service.isEndService ? ended : active).append(service);
    return { ended, active };
}

} // namespace

VPNListViewModel::VPNListViewModel(QObject *parent)
    : ViewModel(parent)
    , m_usecase(apiManager(), manager().serviceRepository())
{
    observeNotifications();
}

VPNListViewModel::VPNListViewModel(const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
    , m_usecase(apiManager(), manager().serviceRepository())
{
    observeNotifications();
}

VPNListViewModel::~VPNListViewModel()
{
    m_lifetime.cancel();
}

void VPNListViewModel::setContentHeight(double height)
{
    if (qFuzzyCompare(m_contentHeight, height))
        return;
    m_contentHeight = height;
    emit contentHeightChanged();
}

void VPNListViewModel::setViewStatus(ViewStatus status)
{
    if (m_viewStatus == status)
        return;
    m_viewStatus = status;
    emit viewStatusChanged();
}

bool VPNListViewModel::isEmpty() const
{
    return m_currentService.isEmpty() && m_enableService.isEmpty() && m_disableService.isEmpty();
}

void VPNListViewModel::observeNotifications()
{
    auto refresh = [this](const Notification &) { detach(this, refreshLater(), "VPN list refresh after notice"); };
    NotificationCenter::shared().observe(ConnectionNotification::listReset, cancelable(), refresh);
    NotificationCenter::shared().observe(AppNotification::listRefresh, cancelable(), refresh);
}

QCoro::Task<void> VPNListViewModel::refreshLater()
{
    QPointer<VPNListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    // Whoever announced the change (a connect, a reset) gets time to settle on the server first.
    try {
        co_await Clock::shared().sleep(std::chrono::seconds(2), lifetime);
    } catch (const CancellationError &) {
        co_return;
    }
    if (alive(self, lifetime))
        co_await self->refreshPage(true);
}

QCoro::Task<void> VPNListViewModel::refreshPage(bool withIndicator)
{
    QPointer<VPNListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setIsRefresh(true);
    if (withIndicator) {
        setIsShowIndicator(true);
        // Both start now: the cover stays at least 1 s and until the page has come.
        auto wait = Clock::shared().sleep(std::chrono::seconds(1), lifetime);
        auto request = requestList(true, pageSize);
        co_await std::move(request);
        try {
            co_await std::move(wait);
        } catch (const CancellationError &error) {
            std::cout << "VPNListViewModel - refreshPage " << error.what() << std::endl;
        }
    } else {
        co_await requestList(true, pageSize);
    }
    if (!alive(self, lifetime))
        co_return;
    setIsShowIndicator(false);
    setIsRefresh(false);
}

QCoro::Task<void> VPNListViewModel::requestList(bool isRefresh, qint64 size)
{
    if (status() != APIStatus::idle)
        co_return;
    if (!isRefresh && pageData().totalPage && *pageData().totalPage < pageData().page)
        co_return;
    QPointer<VPNListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    const quint64 appliedBefore = m_appliedPages;
    std::optional<APIClientError> apiError;
    try {
        co_await loadPage(isRefresh, size);
        co_return;
    } catch (const APIClientError &error) {
        apiError = error;
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        if (!alive(self, lifetime))
            co_return;
        std::cout << "VPNListViewModel - requestList " << error.what() << std::endl;
    }
    if (!alive(self, lifetime))
        co_return;
    if (apiError && apiError->errorCase() == APIClientError::Case::unauthorized) {
        setStatus(APIStatus::idle);
        co_await logoutToLogin();
        co_return;
    }
    if (apiError) {
        // Built apart from the await: a temporary inside it is destroyed twice by this compiler.
        const Retry retry = [self, isRefresh, size] { return retryVPNListPage(self, isRefresh, size); };
        co_await handleNetworkError(retry);
        if (!alive(self, lifetime))
            co_return;
    }
    setStatus(APIStatus::idle);
    // A retry that brought a page (even an empty one) leaves the view it chose.
    if (isEmpty() && m_appliedPages == appliedBefore)
        setViewStatus(ViewStatus::error);
}

QCoro::Task<void> VPNListViewModel::retryVPNListPage(QPointer<VPNListViewModel> self, bool isRefresh, qint64 size)
{
    if (!self)
        co_return;
    const CancelToken lifetime = self->m_lifetime;
    try {
        co_await self->loadPage(isRefresh, size);
    } catch (const std::exception &) {
        // The network-error routine drops a failed retry; the view shows the error below.
        if (alive(self, lifetime) && self->isEmpty())
            self->setViewStatus(ViewStatus::error);
    }
}

QCoro::Task<void> VPNListViewModel::loadPage(bool isRefresh, qint64 size)
{
    QPointer<VPNListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setStatus(APIStatus::requseting);
    const qint64 page = isRefresh ? 1 : pageData().page;
    auto request
        = m_usecase.apiManager().requestVPNList(ServiceDataModel(QString(), page, size), APIVersion::v2, lifetime);
    // A page never lands sooner than 1 s after it was asked for.
    const PageBodyModel<ServiceModel> answer = co_await notSoonerThan(std::chrono::seconds(1), std::move(request));
    if (!alive(self, lifetime))
        throw CancellationError();
    PageModel next;
    next.totalCount = answer.pagination.totalElements;
    next.totalPage = answer.pagination.totalPages;
    next.page = isRefresh ? 2 : page + 1;
    pageData() = next;
    co_await applyServices(QList<ServiceModel>(answer.data.begin(), answer.data.end()), isRefresh);
    if (!alive(self, lifetime))
        throw CancellationError();
    ++m_appliedPages;
    setStatus(APIStatus::idle);
    setViewStatus(isEmpty() ? ViewStatus::empty : ViewStatus::list);
}

QCoro::Task<void> VPNListViewModel::applyServices(QList<ServiceModel> services, bool isRefresh)
{
    QPointer<VPNListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    const auto current = vpnManager().current();
    const std::optional<QString> currentSubID = current ? current->subID : std::nullopt;
    const bool disconnected = vpnManager().vpnStatus() == VPNStatus::disconnected;
    auto [ended, active] = splitEnded(services);
    // The row drawn as the current one so far: it keeps its place while the VPN stays the same.
    const QList<ServiceModel> previousCurrent = m_currentService;
    m_currentService.clear();
    if (isRefresh) {
        m_disableService = ended;
        m_enableService = active;
    } else {
        m_disableService.append(ended);
        m_enableService.append(active);
    }
    auto blanked = [disconnected](ServiceModel service) {
        if (disconnected)
            service.publicIP.clear();
        return service;
    };
    auto isCurrent = [&](const ServiceModel &service) { return currentSubID && service.subID == *currentSubID; };
    if (currentSubID) {
        const auto found = std::find_if(m_enableService.begin(), m_enableService.end(), isCurrent);
        if (found != m_enableService.end()) {
            m_currentService.append(blanked(*found));
            m_enableService.erase(found);
        } else if (!isRefresh && !previousCurrent.isEmpty() && isCurrent(previousCurrent.first())) {
            // Moved out of an earlier page: a further page must not lose it.
            m_currentService.append(blanked(previousCurrent.first()));
        } else {
            emit servicesChanged();
            // The stored service stands in while the page holding the current one is not loaded,
            // but only when it is that same service.
            const auto stored = co_await m_usecase.service().getService();
            if (!alive(self, lifetime))
                co_return;
            if (stored && isCurrent(*stored))
                m_currentService.append(blanked(*stored));
        }
    }
    emit servicesChanged();
}

} // namespace kx
