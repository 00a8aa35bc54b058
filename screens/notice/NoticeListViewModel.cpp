/*
 * Loads notices a page at a time through a PagedListLoader set up by pagingSource. The loader
 * calls requestNotices for each page. That asks the API for the page, newest first, and hands back
 * the page together with a deferred merge. When the loader runs the merge, applyNotices clears
 * m_list on a refresh, appends the page, rebuilds the rows model from the whole list and emits
 * listChanged. The rows area and the loader's paging-ended flag are forwarded as this model's own
 * signals.
 */
#include "screens/notice/NoticeListViewModel.h"

#include "api/envelope/PageBodyModel.h"
#include "api/envelope/SearchModel.h"
#include "api/facade/APIManager.h"
#include "api/models/notice/NoticeModel.h"
#include "platform/async/Detach.h"
#include "screens/base/ScreensLog.h"
#include "screens/notice/NoticeListRows.h"

namespace kx {

namespace {

/// Newest notice first.
const QString noticeSort = QStringLiteral("regDate,desc");

} // namespace

NoticeListViewModel::NoticeListViewModel(const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
    , m_paging(*this, pagingSource())
{
    // viewStatus is read from the loader's rows, so each change of the rows' area is announced as
    // a view status change.
    connect(&rows(), &PagedListModel::areaChanged, this, &NoticeListViewModel::viewStatusChanged);
    connect(&m_paging, &PagedListLoader::pagingEndedChanged, this, &NoticeListViewModel::pagingEndedChanged);
}

PagedListLoader::Source NoticeListViewModel::pagingSource()
{
    // isEmpty looks at the notices merged so far, not at the last page fetched.
    return { .pageSize = noticeListPageSize,
        .request = [this](qint64 page, qint64 size, CancelToken waits) { return requestNotices(page, size, waits); },
        .isEmpty = [this] { return m_list.isEmpty(); },
        .logoutWhenUnauthorized = false,
        .restartCountOnRefresh = true,
        .log = &lcScreensNotice };
}

void NoticeListViewModel::refresh(bool withIndicator)
{
    // The refresh is started without being awaited. The string labels the detached task.
    detach(this, refreshPage(withIndicator), "notice list refresh");
}

QCoro::Task<void> NoticeListViewModel::refreshPage(bool withIndicator)
{
    return m_paging.refreshPage(withIndicator);
}

QCoro::Task<void> NoticeListViewModel::requestList(bool isRefresh, qint64 size)
{
    return m_paging.requestList(isRefresh, size);
}

QCoro::Task<PagedListPage> NoticeListViewModel::requestNotices(qint64 page, qint64 size, CancelToken waits)
{
    const SearchModel search({
        .startDate = std::nullopt,
        .endDate = std::nullopt,
        .target = std::nullopt,
        .keyword = std::nullopt,
        .page = page,
        .size = size,
        .sort = noticeSort,
    });
    const PageBodyModel<NoticeModel> answer = co_await apiManager().requestNoticeList(search, APIVersion::v1, waits);
    // The page is copied into a list captured by value, so the merge still holds it after this
    // coroutine returns.
    QList<NoticeModel> notices(answer.data.begin(), answer.data.end());
    // The merge runs only while the list stands: the loader checks it first.
    PagedListPage::Apply apply = [this, notices](bool isRefresh) { return applyNotices(notices, isRefresh); };
    // The empty flag reports a page with no notices, which ends paging regardless of the
    // pagination's total.
    co_return PagedListPage(answer.pagination, notices.isEmpty(), std::move(apply));
}

QCoro::Task<void> NoticeListViewModel::applyNotices(QList<NoticeModel> notices, bool isRefresh)
{
    // A reload replaces the list instead of extending it. After pages 1 to 3 (45 notices), a
    // refresh leaves just the 15 of page 1.
    if (isRefresh)
        m_list.clear();
    m_list.append(notices);
    // The rows are rebuilt from every notice loaded so far, not only from the new page.
    rows().setRows(NoticeListRows::make(m_list));
    emit listChanged();
    co_return;
}

} // namespace kx
