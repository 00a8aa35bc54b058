#pragma once

#include "api/models/notice/NoticeModel.h"
#include "platform/async/CancelToken.h"
#include "screens/base/ViewModel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace kx {

/// Notices load 15 a page.
inline constexpr qint64 noticeListPageSize = 15;

/// The service's notices, newest first, a page at a time as the list scrolls to its end.
class NoticeListViewModel : public ViewModel {
    Q_OBJECT
public:
    /// What the list area shows.
    enum class ViewStatus { empty, list, error };
    Q_ENUM(ViewStatus)

    explicit NoticeListViewModel(QObject *parent = nullptr);
    /// Over the given shared objects (tests hand in their own).
    explicit NoticeListViewModel(const ViewModelShared &shared, QObject *parent = nullptr);
    ~NoticeListViewModel() override;

    /// The notices loaded so far, the pages in the order they came.
    const QList<NoticeModel> &list() const { return m_list; }
    ViewStatus viewStatus() const { return m_viewStatus; }
    double contentHeight() const { return m_contentHeight; }
    /// Written by the list: the height of its scroll area.
    void setContentHeight(double height);

    /// Reloads from page 1; with the indicator, the loading cover stays at least 1 s.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One page with its guards (one load at a time, none past the last page) and its error
    /// handling. Never fails.
    QCoro::Task<void> requestList(bool isRefresh, qint64 size);
    /// One page: the request (at least 1 s) and its rows. Fails with the request.
    QCoro::Task<void> loadPage(bool isRefresh, qint64 size);

signals:
    void listChanged();
    void viewStatusChanged();
    void contentHeightChanged();

private:
    /// The repeat of a failed page after the network-error routine stopped the tunnel.
    static QCoro::Task<void> retryPage(QPointer<NoticeListViewModel> self, bool isRefresh, qint64 size);
    void setViewStatus(ViewStatus status);

    QList<NoticeModel> m_list;
    ViewStatus m_viewStatus = ViewStatus::list;
    double m_contentHeight = 0;
    /// Bumped by every page that was applied; tells a retry that succeeded apart from one that failed.
    quint64 m_appliedPages = 0;
    /// Ends the waits of work still running when the view model goes away.
    CancelToken m_lifetime = CancelToken::make();
};

} // namespace kx
