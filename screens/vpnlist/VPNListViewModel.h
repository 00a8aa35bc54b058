#pragma once

#include "api/models/service/ServiceModel.h"
#include "app/usecase/VPNListUseCase.h"
#include "platform/async/CancelToken.h"
#include "screens/base/ViewModel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace kx {

/// The service list of a main account: loads the services ten a page, splits them into
/// the current VPN's service, the active ones and the ended ones, and reloads when the
/// list is announced stale ("List_Reset", "List_Refresh").
class VPNListViewModel : public ViewModel {
    Q_OBJECT
public:
    /// What the list area shows.
    enum class ViewStatus { empty, list, error };
    Q_ENUM(ViewStatus)

    static constexpr qint64 pageSize = 10;

    explicit VPNListViewModel(QObject *parent = nullptr);
    /// Over the given shared objects (tests hand in their own).
    explicit VPNListViewModel(const ViewModelShared &shared, QObject *parent = nullptr);
    ~VPNListViewModel() override;

    ViewStatus viewStatus() const { return m_viewStatus; }
    double contentHeight() const { return m_contentHeight; }
    /// Written by the list: the height of its scroll area.
    void setContentHeight(double height);
    /// The current VPN's service: no entry or one.
    const QList<ServiceModel> &currentService() const { return m_currentService; }
    /// Loaded services that have not ended, in the server's order, without the current one.
    const QList<ServiceModel> &enableService() const { return m_enableService; }
    /// Loaded services that have ended, in the server's order.
    const QList<ServiceModel> &disableService() const { return m_disableService; }
    const VPNListUseCase &usecase() const { return m_usecase; }

    /// Reloads from the first page; with the indicator, the loading cover stays at least 1 s.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One page with its guards (one load at a time, none past the last page) and its error
    /// handling. Never fails.
    QCoro::Task<void> requestList(bool isRefresh, qint64 size);
    /// One page: the request (at least 1 s) and the update of the lists. Fails with the request.
    QCoro::Task<void> loadPage(bool isRefresh, qint64 size);
    /// Merges one page into the three lists and rebuilds the current row.
    QCoro::Task<void> applyServices(QList<ServiceModel> services, bool isRefresh);

signals:
    void viewStatusChanged();
    void contentHeightChanged();
    /// Any of the three lists changed.
    void servicesChanged();

private:
    void observeNotifications();
    QCoro::Task<void> refreshLater();
    /// The repeat of a failed load after the network-error routine stopped the tunnel.
    static QCoro::Task<void> retryVPNListPage(QPointer<VPNListViewModel> self, bool isRefresh, qint64 size);
    void setViewStatus(ViewStatus status);
    bool isEmpty() const;

    ViewStatus m_viewStatus = ViewStatus::list;
    double m_contentHeight = 0;
    QList<ServiceModel> m_currentService;
    QList<ServiceModel> m_enableService;
    QList<ServiceModel> m_disableService;
    VPNListUseCase m_usecase;
    /// Bumped by every page that was applied; tells a retry that succeeded apart from one that failed.
    quint64 m_appliedPages = 0;
    /// Ends the waits of work still running when the view model goes away.
    CancelToken m_lifetime = CancelToken::make();
};

} // namespace kx
