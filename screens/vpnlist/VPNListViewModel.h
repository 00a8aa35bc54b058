#pragma once

#include "api/models/service/ServiceModel.h"
#include "app/usecase/VPNListUseCase.h"
#include "screens/base/ViewModel.h"
#include "screens/common/PagedListLoader.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace kx {

/// The service list of a main account: loads the services ten a page, splits them into
/// the current VPN's service, the active ones and the ended ones, and reloads when the
/// list is announced stale ("List_Reset", "List_Refresh").
class VPNListViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(ViewStatus viewStatus READ viewStatus NOTIFY viewStatusChanged)
    Q_PROPERTY(kx::PagedListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY pagingEndedChanged)
public:
    /// What the list area shows.
    enum class ViewStatus { empty, list, error };
    Q_ENUM(ViewStatus)

    static constexpr qint64 pageSize = 10;

    /// Over the given shared objects.
    explicit VPNListViewModel(const ViewModelShared &shared, QObject *parent = nullptr);

    ViewStatus viewStatus() const { return m_paging.viewStatus<ViewStatus>(); }
    /// The current VPN's service: no entry or one.
    const QList<ServiceModel> &currentService() const { return m_currentService; }
    /// Loaded services that have not ended, in the server's order, without the current one.
    const QList<ServiceModel> &enableService() const { return m_enableService; }
    /// Loaded services that have ended, in the server's order.
    const QList<ServiceModel> &disableService() const { return m_disableService; }
    const VPNListUseCase &usecase() const { return m_usecase; }
    /// The three lists as the list draws them, with the list area's state and its paging.
    PagedListModel &rows() { return m_paging.rows(); }
    /// rows() as the property gives it: the same model for the model's whole life.
    PagedListModel *rowsModel() { return &m_paging.rows(); }
    /// A page came back empty: the list has ended, whatever the server's total says.
    bool pagingEnded() const { return m_paging.pagingEnded(); }

    /// refreshPage() started by the screen (a show, a button): it runs on its own, bound to this model.
    void refresh(bool withIndicator);

signals:
    void viewStatusChanged();
    /// Any of the three lists changed.
    void servicesChanged();
    void pagingEndedChanged();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// Reloads from the first page; with the indicator, the loading cover stays at least 1 s.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One page with its guards (one load at a time, none past the last page) and its error
    /// handling; unauthorized logs out. Never fails.
    QCoro::Task<void> requestList(bool isRefresh, qint64 size);

    PagedListLoader::Source pagingSource();
    void observeNotifications();
    void publishRows();
    QCoro::Task<void> refreshLater();
    /// One page of services, to be merged by `applyServices`.
    QCoro::Task<PagedListPage> requestServices(qint64 page, qint64 size, CancelToken waits);
    /// Merges one page into the three lists and rebuilds the current row.
    QCoro::Task<void> applyServices(QList<ServiceModel> services, bool isRefresh);
    bool isEmpty() const;

    QList<ServiceModel> m_currentService;
    QList<ServiceModel> m_enableService;
    QList<ServiceModel> m_disableService;
    VPNListUseCase m_usecase;
    PagedListLoader m_paging;
};

} // namespace kx
