#include "screens/common/PagedListLoader.h"

#include "platform/async/Detach.h"
#include "platform/async/ErrorText.h"
#include "screens/base/Assign.h"
#include "screens/base/MinimumWait.h"
#include "screens/base/ViewModel.h"

#include <QTimer>

namespace kx {

PagedListLoader::PagedListLoader(ViewModel &owner, Source source)
    : m_owner(owner)
    , m_source(std::move(source))
{
    m_rows.setPaging({ .canFetchMore = [this] { return mayLoadNextPage(); },
        .fetchMore = [this] { detach(this, requestList(false, m_source.pageSize), "list next page"); } });
    connect(&m_rows, &PagedListModel::areaChanged, this, &PagedListLoader::publishLoading);
    connect(&m_owner, &ViewModel::isRefreshChanged, this, &PagedListLoader::publishLoading);
    connect(&m_owner, &ViewModel::statusChanged, this, &PagedListLoader::publishLoading);
    publishLoading();
}

PagedListLoader::~PagedListLoader()
{
    // The list's waits end from the event loop, not from here: a cancelled sleep resumes its
    // coroutine at once, and none may run inside the destructor. Each then finds its guard gone.
    QTimer::singleShot(0, [waits = m_waits] { waits.cancel(); });
}

void PagedListLoader::publishLoading()
{
    m_rows.setLoadingMore(m_rows.area() == PagedListModel::Area::rows && !m_owner.isRefresh()
        && m_owner.status() == APIStatus::requseting);
}

bool PagedListLoader::mayLoadNextPage() const
{
    const PageModel &paging = m_owner.pageData();
    return m_owner.status() == APIStatus::idle && !m_pagingEnded
        && !(paging.totalPage && *paging.totalPage < paging.page);
}

void PagedListLoader::showError()
{
    m_rows.setArea(PagedListModel::Area::error);
}

QCoro::Task<void> PagedListLoader::refreshPage(bool withIndicator)
{
    QPointer<PagedListLoader> self(this);
    m_owner.setIsRefresh(true);
    if (withIndicator) {
        m_owner.setIsShowIndicator(true);
        // The cover's one wait: it stays at least 1 s and until the page (or the routine of its failure)
        // is done; the page lands under it as soon as it comes.
        const auto log = m_source.log;
        const char *const logPrefix = m_source.logPrefix;
        try {
            co_await notSoonerThan(shortestIndicator, requestPage(true, m_source.pageSize, PageWait::cover), m_waits);
        } catch (const CancellationError &error) {
            // Only a list that has gone cuts the wait short: what the log line needs was kept above.
            qCDebug(log) << logPrefix << "refreshPage " << error.what();
        }
    } else {
        co_await requestList(true, m_source.pageSize);
    }
    if (!self)
        co_return;
    m_owner.setIsShowIndicator(false);
    m_owner.setIsRefresh(false);
}

QCoro::Task<void> PagedListLoader::requestList(bool isRefresh, qint64 size)
{
    return requestPage(isRefresh, size, PageWait::page);
}

QCoro::Task<void> PagedListLoader::requestPage(bool isRefresh, qint64 size, PageWait pageWait)
{
    if (m_owner.status() != APIStatus::idle)
        co_return;
    if (isRefresh && m_source.restartCountOnRefresh)
        m_owner.setPageData(PageModel());
    // A reload starts over; a further page only while the list has not ended.
    if (!isRefresh && !mayLoadNextPage())
        co_return;
    QPointer<PagedListLoader> self(this);
    const quint64 appliedBefore = m_appliedPages;
    // Read before the await: the failure may come after the list has gone.
    const bool logoutWhenUnauthorized = m_source.logoutWhenUnauthorized;
    std::exception_ptr error;
    try {
        co_await loadPage(isRefresh, size, pageWait);
        co_return;
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    const ViewModel::RequestFailure failure = ViewModel::triageFailure(error);
    const bool logout = logoutWhenUnauthorized && failure == ViewModel::RequestFailure::expiredSession;
    if (failure == ViewModel::RequestFailure::other)
        qCWarning(m_source.log) << m_source.logPrefix << "requestList " << describeError(error);
    if (logout) {
        m_owner.setStatus(APIStatus::idle);
        co_await m_owner.logoutToLogin();
        co_return;
    }
    if (failure != ViewModel::RequestFailure::other) {
        // Built apart from the await: a temporary inside it is destroyed twice by this compiler.
        const ViewModel::Retry retry
            = [self, isRefresh, size, pageWait] { return retryPage(self, isRefresh, size, pageWait); };
        co_await m_owner.handleNetworkError(retry);
        if (!self)
            co_return;
    }
    m_owner.setStatus(APIStatus::idle);
    // A retry that brought a page (even an empty one) leaves the area it chose.
    if (m_source.isEmpty() && m_appliedPages == appliedBefore)
        showError();
}

QCoro::Task<void> PagedListLoader::retryPage(
    QPointer<PagedListLoader> self, bool isRefresh, qint64 size, PageWait pageWait)
{
    if (!self)
        co_return;
    try {
        co_await self->loadPage(isRefresh, size, pageWait);
    } catch (const std::exception &) {
        // The network-error routine drops a failed retry; the list shows the error.
        if (self && self->m_source.isEmpty())
            self->showError();
    }
}

QCoro::Task<void> PagedListLoader::loadPage(bool isRefresh, qint64 size, PageWait pageWait)
{
    QPointer<PagedListLoader> self(this);
    m_owner.setStatus(APIStatus::requseting);
    const qint64 page = isRefresh ? 1 : m_owner.pageData().page;
    auto request = m_source.request(page, size, m_waits);
    // A page on its own never lands sooner than 1 s after it was asked for; under the cover, the
    // cover's wait is the one.
    if (pageWait == PageWait::page)
        request = notSoonerThan(shortestIndicator, std::move(request));
    const PagedListPage answer = co_await std::move(request);
    if (!self)
        throw CancellationError();
    PageModel next;
    next.totalCount = answer.pagination.totalElements;
    next.totalPage = answer.pagination.totalPages;
    next.page = page + 1;
    m_owner.setPageData(next);
    // An empty page ends the list even when the total promises more (a total that lied would
    // have the list ask for ever).
    if (assign(m_pagingEnded, answer.empty))
        emit pagingEndedChanged();
    co_await answer.apply(isRefresh);
    if (!self)
        throw CancellationError();
    ++m_appliedPages;
    m_owner.setStatus(APIStatus::idle);
    m_rows.setArea(m_source.isEmpty() ? PagedListModel::Area::empty : PagedListModel::Area::rows);
}

} // namespace kx
