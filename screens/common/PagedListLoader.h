#pragma once

#include "api/envelope/PaginationModel.h"
#include "platform/async/CancelToken.h"
#include "screens/common/PagedListModel.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <functional>

namespace kx {

class ViewModel;

/// One page as the web API answered it: what it says of the whole list, and how its items join
/// the screen's.
struct PagedListPage {
    /// Merges the page's items into the screen's (in place of them on a refresh) and publishes
    /// the rows, grouped as the screen groups them.
    using Apply = std::function<QCoro::Task<void>(bool isRefresh)>;

    PagedListPage() = default;
    PagedListPage(PaginationModel pagination, bool empty, Apply apply)
        : pagination(pagination)
        , empty(empty)
        , apply(std::move(apply))
    { }

    PaginationModel pagination;
    bool empty = true;
    Apply apply;
};

/// The paging of a list screen: a page at a time as the list scrolls to its end (never two at
/// once, none past the end, none after an empty page), a page never sooner than 1 s after it was
/// asked for (under the loading cover, the cover's second is the wait), the reload with its
/// loading cover, and a failed page through the owner's network-error routine (with its retry)
/// or, where the source says so, an unauthorized one through logout. Owned by the screen's view model; the rows it
/// feeds are `rows()`.
class PagedListLoader : public QObject {
    Q_OBJECT
public:
    struct Source {
        qint64 pageSize = 0;
        /// Asks for one page (numbered from 1); fails with the request.
        std::function<QCoro::Task<PagedListPage>(qint64 page, qint64 size, CancelToken waits)> request;
        /// The screen holds no item: a failure with nothing shown shows the error area.
        std::function<bool()> isEmpty;
        /// An unauthorized answer ends the session instead of going through the network-error routine.
        bool logoutWhenUnauthorized = false;
        /// A reload clears the paging record (its count too) as it starts, not only once its page came.
        bool restartCountOnRefresh = false;
        const QLoggingCategory &(*log)() = nullptr;
        /// Put before the step's name in the log ("requestList ", "refreshPage ").
        const char *logPrefix = "";
    };

    PagedListLoader(ViewModel &owner, Source source);
    ~PagedListLoader() override;

    PagedListModel &rows() { return m_rows; }
    const PagedListModel &rows() const { return m_rows; }
    /// The area as a screen names it: its own enumeration of `empty`, `list` and `error`.
    template <typename ViewStatus> ViewStatus viewStatus() const
    {
        switch (m_rows.area()) {
        case PagedListModel::Area::empty:
            return ViewStatus::empty;
        case PagedListModel::Area::error:
            return ViewStatus::error;
        case PagedListModel::Area::rows:
            break;
        }
        return ViewStatus::list;
    }
    /// A page came back empty: the list has ended, whatever the server's total says.
    bool pagingEnded() const { return m_pagingEnded; }
    /// Ends, from the event loop once the list has gone, the waits of work the list started.
    const CancelToken &waits() const { return m_waits; }

    /// Reloads from the first page; with the indicator, the loading cover stays at least 1 s.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One page with its guards and its error handling. Never fails.
    QCoro::Task<void> requestList(bool isRefresh, qint64 size);

signals:
    void pagingEndedChanged();

private:
    /// Which wait holds a page back: its own (at least 1 s), or the loading cover's over the whole reload.
    enum class PageWait { page, cover };
    /// requestList() with the given wait.
    QCoro::Task<void> requestPage(bool isRefresh, qint64 size, PageWait pageWait);
    /// One page: the request (with its wait) and the merge. Fails with the request.
    QCoro::Task<void> loadPage(bool isRefresh, qint64 size, PageWait pageWait);
    /// The repeat of a failed page after the network-error routine stopped the tunnel.
    static QCoro::Task<void> retryPage(QPointer<PagedListLoader> self, bool isRefresh, qint64 size, PageWait pageWait);
    bool mayLoadNextPage() const;
    void publishLoading();
    void showError();

    ViewModel &m_owner;
    Source m_source;
    PagedListModel m_rows;
    bool m_pagingEnded = false;
    /// Bumped by every page that was applied; tells a retry that succeeded apart from one that failed.
    quint64 m_appliedPages = 0;
    CancelToken m_waits = CancelToken::make();
};

} // namespace kx
