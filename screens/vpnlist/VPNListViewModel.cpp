/*
 * Loads the main account's services page by page through a paging loader and keeps them in three
 * lists: the connected VPN's service, the active ones and the ended ones. For each page the loader
 * calls requestServices, then runs the merge it returns, applyServices, which splits the page and
 * picks out the current row. Each servicesChanged rebuilds the rows model from the three lists,
 * and the reset and refresh notices start a delayed reload from the first page.
 */
#include "screens/vpnlist/VPNListViewModel.h"

#include "api/envelope/PageBodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceDataModel.h"
#include "api/models/service/ServiceModel.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/AppState.h"
#include "app/usecase/AccountUseCase.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/base/ScreensLog.h"
#include "screens/vpnlist/VPNListRows.h"
#include "vpn/types/ConnectionNotification.h"

#include <QPointer>

namespace kx {

namespace {

/// Splits a page into its ended and its active services, each in the server's order.
std::pair<QList<ServiceModel>, QList<ServiceModel>> splitEnded(const QList<ServiceModel> &services)
{
    // Each service lands in exactly one list, in its page order: a page of [A ended, B, C ended]
    // gives ended [A, C] and active [B].
    QList<ServiceModel> ended;
    QList<ServiceModel> active;
    for (const auto &service : services)
        (service.isEndService ? ended : active).append(service);
    return { ended, active };
}

} // namespace

VPNListViewModel::VPNListViewModel(const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
    , m_usecase(apiManager(), manager().serviceRepository())
    , m_paging(*this, pagingSource())
{
    observeNotifications();
    publishRows();
}

PagedListLoader::Source VPNListViewModel::pagingSource()
{
    return { .pageSize = pageSize,
        .request = [this](qint64 page, qint64 size, CancelToken waits) { return requestServices(page, size, waits); },
        .isEmpty = [this] { return isEmpty(); },
        .logoutWhenUnauthorized = true,
        .log = &lcScreensVPNList,
        .logPrefix = "VPNListViewModel - " };
}

bool VPNListViewModel::isEmpty() const
{
    // The loader's emptiness check: true only when all three lists are empty, so a lone current
    // row still counts as a list.
    return m_currentService.isEmpty() && m_enableService.isEmpty() && m_disableService.isEmpty();
}

void VPNListViewModel::publishRows()
{
    // Every emit of servicesChanged, including the two a single page may send, rebuilds all rows
    // from the three lists.
    connect(this, &VPNListViewModel::servicesChanged, this,
        [this] { rows().setRows(VPNListRows::make(m_currentService, m_enableService, m_disableService)); });
    connect(&rows(), &PagedListModel::areaChanged, this, &VPNListViewModel::viewStatusChanged);
    connect(&m_paging, &PagedListLoader::pagingEndedChanged, this, &VPNListViewModel::pagingEndedChanged);
}

void VPNListViewModel::observeNotifications()
{
    // Both notices start the same detached refresh, so the observer returns at once and the reload
    // outlives the callback.
    auto refresh = [this](const Notification &) { detach(this, refreshLater(), "VPN list refresh after notice"); };
    NotificationCenter::shared().observe(ConnectionNotification::listReset, cancelable(), refresh);
    NotificationCenter::shared().observe(AppNotification::listRefresh, cancelable(), refresh);
}

QCoro::Task<void> VPNListViewModel::refreshLater()
{
    QPointer<VPNListViewModel> self(this);
    // Whoever announced the change (a connect, a reset) gets time to settle on the server first.
    try {
        // The wait uses the loader's cancel token: a cancellation during the 2 s ends the task
        // without reloading.
        co_await Clock::shared().sleep(std::chrono::seconds(2), m_paging.waits());
    } catch (const CancellationError &) {
        co_return;
    }
    // The model may be destroyed during the sleep; the guarded pointer is null then.
    if (self)
        co_await self->refreshPage(true);
}

void VPNListViewModel::refresh(bool withIndicator)
{
    detach(this, refreshPage(withIndicator), "VPN list refresh");
}

QCoro::Task<void> VPNListViewModel::refreshPage(bool withIndicator)
{
    return m_paging.refreshPage(withIndicator);
}

QCoro::Task<void> VPNListViewModel::requestList(bool isRefresh, qint64 size)
{
    return m_paging.requestList(isRefresh, size);
}

QCoro::Task<PagedListPage> VPNListViewModel::requestServices(qint64 page, qint64 size, CancelToken waits)
{
    const PageBodyModel<ServiceModel> answer = co_await m_usecase.apiManager().requestVPNList(
        ServiceDataModel(QString(), page, size), APIVersion::v2, waits);
    // The merge captures its own copy of the page; an empty page tells the loader that paging has
    // ended.
    QList<ServiceModel> services(answer.data.begin(), answer.data.end());
    // The merge runs only while the list stands: the loader checks it first.
    PagedListPage::Apply apply = [this, services](bool isRefresh) { return applyServices(services, isRefresh); };
    co_return PagedListPage(answer.pagination, services.isEmpty(), std::move(apply));
}

QCoro::Task<void> VPNListViewModel::applyServices(QList<ServiceModel> services, bool isRefresh)
{
    QPointer<VPNListViewModel> self(this);
    // Read before any await: the current sub-ID picks the current row, and a disconnected VPN has
    // its public IP blanked.
    const auto current = vpnManager().current();
    const std::optional<QString> currentSubID = current ? current->subID : std::nullopt;
    const bool disconnected = vpnManager().vpnStatus() == VPNStatus::disconnected;
    auto [ended, active] = splitEnded(services);
    // The row drawn as the current one so far: it keeps its place while the VPN stays the same.
    const QList<ServiceModel> previousCurrent = m_currentService;
    // The current row is rebuilt for every page; a refresh replaces both lists while a further
    // page appends to them.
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
    // With current sub-ID X on page 2: page 1 misses X and falls back to the stored service, and
    // page 2 finds X among the active services, moves it to the current row and takes it out of
    // enableService.
    if (currentSubID) {
        const auto found = std::find_if(m_enableService.begin(), m_enableService.end(), isCurrent);
        if (found != m_enableService.end()) {
            m_currentService.append(blanked(*found));
            m_enableService.erase(found);
        } else if (!isRefresh && !previousCurrent.isEmpty() && isCurrent(previousCurrent.first())) {
            // Moved out of an earlier page: a further page must not lose it.
            m_currentService.append(blanked(previousCurrent.first()));
        } else {
            // Emitted before the await, so the merged lists show without waiting for the
            // stored-service lookup.
            emit servicesChanged();
            // The stored service stands in while the page holding the current one is not loaded,
            // but only when it is that same service.
            const auto stored = co_await m_usecase.service().getService();
            // The model may be gone once the lookup returns.
            if (!self)
                co_return;
            if (stored && isCurrent(*stored))
                m_currentService.append(blanked(*stored));
        }
    }
    emit servicesChanged();
}

} // namespace kx
