#include "screens/notice/NoticeListViewModel.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "platform/async/Clock.h"
#include "screens/base/MinimumWait.h"

#include <QPointer>
#include <iostream>

namespace kx {

namespace {

/// Newest notice first.
const QString noticeSort = QStringLiteral("regDate,desc");

bool alive(const QPointer<NoticeListViewModel> &self, const CancelToken &lifetime)
{
    return self && !lifetime.isCancelled();
}

} // namespace

NoticeListViewModel::NoticeListViewModel(QObject *parent)
    : ViewModel(parent)
{ }

NoticeListViewModel::NoticeListViewModel(const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
{ }

NoticeListViewModel::~NoticeListViewModel()
{
    m_lifetime.cancel();
}

void NoticeListViewModel::setContentHeight(double height)
{
    if (qFuzzyCompare(m_contentHeight, height))
        return;
    m_contentHeight = height;
    emit contentHeightChanged();
}

void NoticeListViewModel::setViewStatus(ViewStatus status)
{
    if (m_viewStatus == status)
        return;
    m_viewStatus = status;
    emit viewStatusChanged();
}

QCoro::Task<void> NoticeListViewModel::refreshPage(bool withIndicator)
{
    QPointer<NoticeListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setIsRefresh(true);
    if (withIndicator) {
        setIsShowIndicator(true);
        // Both start now: the cover stays at least 1 s and until the page has come.
        auto wait = Clock::shared().sleep(std::chrono::seconds(1), lifetime);
        auto request = requestList(true, noticeListPageSize);
        try {
            co_await std::move(wait);
        } catch (const CancellationError &) {
            co_return;
        }
        co_await std::move(request);
    } else {
        co_await requestList(true, noticeListPageSize);
    }
    if (!alive(self, lifetime))
        co_return;
    setIsShowIndicator(false);
    setIsRefresh(false);
}

QCoro::Task<void> NoticeListViewModel::requestList(bool isRefresh, qint64 size)
{
    if (status() != APIStatus::idle)
        co_return;
    if (isRefresh)
        pageData() = PageModel();
    if (pageData().totalPage && *pageData().totalPage < pageData().page)
        co_return;
    QPointer<NoticeListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    const quint64 appliedBefore = m_appliedPages;
    bool apiFailure = false;
    try {
        co_await loadPage(isRefresh, size);
        co_return;
    } catch (const APIClientError &) {
        apiFailure = true;
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        if (!alive(self, lifetime))
            co_return;
        std::cout << "requestList " << error.what() << std::endl;
    }
    if (!alive(self, lifetime))
        co_return;
    if (apiFailure) {
        // Built apart from the await: a temporary inside it is destroyed twice by this compiler.
        const Retry retry = [self, isRefresh, size] { return retryPage(self, isRefresh, size); };
        co_await handleNetworkError(retry);
        if (!alive(self, lifetime))
            co_return;
    }
    setStatus(APIStatus::idle);
    // A retry that brought a page (even an empty one) leaves the view it chose.
    if (m_list.isEmpty() && m_appliedPages == appliedBefore)
        setViewStatus(ViewStatus::error);
}

QCoro::Task<void> NoticeListViewModel::retryPage(QPointer<NoticeListViewModel> self, bool isRefresh, qint64 size)
{
    if (self)
        co_await self->loadPage(isRefresh, size);
}

QCoro::Task<void> NoticeListViewModel::loadPage(bool isRefresh, qint64 size)
{
    QPointer<NoticeListViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setStatus(APIStatus::requseting);
    const SearchModel search(std::nullopt, std::nullopt, std::nullopt, std::nullopt, pageData().page, size, noticeSort);
    auto request = apiManager().requestNoticeList(search, APIVersion::v1, lifetime);
    // A page never lands sooner than 1 s after it was asked for.
    const PageBodyModel<NoticeModel> answer = co_await notSoonerThan(std::chrono::seconds(1), std::move(request));
    if (!alive(self, lifetime))
        throw CancellationError();
    if (isRefresh)
        m_list.clear();
    PageModel next = pageData();
    next.page += 1;
    next.totalPage = answer.pagination.totalPages;
    next.totalCount = answer.pagination.totalElements;
    pageData() = next;
    m_list.append(QList<NoticeModel>(answer.data.begin(), answer.data.end()));
    ++m_appliedPages;
    emit listChanged();
    setStatus(APIStatus::idle);
    setViewStatus(m_list.isEmpty() ? ViewStatus::empty : ViewStatus::list);
}

} // namespace kx
