#pragma once

#include "api/models/notice/NoticeModel.h"
#include "screens/base/ViewModel.h"
#include "screens/common/PagedListLoader.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace kx {

/// Notices load 15 a page.
inline constexpr qint64 noticeListPageSize = 15;

/// The service's notices, newest first, a page at a time as the list scrolls to its end.
class NoticeListViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(ViewStatus viewStatus READ viewStatus NOTIFY viewStatusChanged)
    Q_PROPERTY(kx::PagedListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY pagingEndedChanged)
public:
    /// What the list area shows.
    enum class ViewStatus { empty, list, error };
    Q_ENUM(ViewStatus)

    /// Over the given shared objects.
    explicit NoticeListViewModel(const ViewModelShared &shared, QObject *parent = nullptr);

    /// The notices loaded so far, the pages in the order they came.
    const QList<NoticeModel> &list() const { return m_list; }
    ViewStatus viewStatus() const { return m_paging.viewStatus<ViewStatus>(); }
    /// The notices as the list draws them, with the list area's state and its paging.
    PagedListModel &rows() { return m_paging.rows(); }
    /// rows() as the property gives it: the same model for the model's whole life.
    PagedListModel *rowsModel() { return &m_paging.rows(); }
    /// A page came back empty: the list has ended, whatever the server's total says.
    bool pagingEnded() const { return m_paging.pagingEnded(); }

    /// refreshPage() started by the screen (a show, a button): it runs on its own, bound to this model.
    void refresh(bool withIndicator);

signals:
    void listChanged();
    void viewStatusChanged();
    void pagingEndedChanged();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// Reloads from page 1; with the indicator, the loading cover stays at least 1 s.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One page with its guards (one load at a time, none past the last page) and its error
    /// handling. Never fails.
    QCoro::Task<void> requestList(bool isRefresh, qint64 size);

    PagedListLoader::Source pagingSource();
    /// One page of notices, newest first; merging it appends it (or replaces the list on a reload).
    QCoro::Task<PagedListPage> requestNotices(qint64 page, qint64 size, CancelToken waits);
    QCoro::Task<void> applyNotices(QList<NoticeModel> notices, bool isRefresh);

    QList<NoticeModel> m_list;
    PagedListLoader m_paging;
};

} // namespace kx
