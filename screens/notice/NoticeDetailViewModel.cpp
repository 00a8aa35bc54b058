#include "screens/notice/NoticeDetailViewModel.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "platform/async/Clock.h"

#include <QPointer>
#include <iostream>

namespace kx {

namespace {

bool alive(const QPointer<NoticeDetailViewModel> &self, const CancelToken &lifetime)
{
    return self && !lifetime.isCancelled();
}

} // namespace

NoticeDetailViewModel::NoticeDetailViewModel(qint64 no, QObject *parent)
    : ViewModel(parent)
    , m_no(no)
{ }

NoticeDetailViewModel::NoticeDetailViewModel(qint64 no, const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
    , m_no(no)
{ }

NoticeDetailViewModel::~NoticeDetailViewModel()
{
    m_lifetime.cancel();
}

QCoro::Task<void> NoticeDetailViewModel::requestDetail(qint64 no)
{
    if (status() != APIStatus::idle)
        co_return;
    QPointer<NoticeDetailViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setStatus(APIStatus::requseting);
    std::optional<NoticeDetailModel> answer;
    std::exception_ptr failure;
    try {
        answer = co_await apiManager().requestNoticeDetail(no, APIVersion::v1, lifetime);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self, lifetime))
        throw CancellationError();
    setStatus(APIStatus::idle);
    if (failure)
        std::rethrow_exception(failure);
    m_data = std::move(answer);
    emit dataChanged();
}

QCoro::Task<void> NoticeDetailViewModel::refreshPage(bool withIndicator)
{
    QPointer<NoticeDetailViewModel> self(this);
    const CancelToken lifetime = m_lifetime;
    setIsRefresh(true);
    if (withIndicator) {
        setIsShowIndicator(true);
        // Both start now: the cover stays at least 1 s and until the answer has come.
        auto wait = Clock::shared().sleep(std::chrono::seconds(1), lifetime);
        auto request = requestDetail(m_no);
        bool apiFailure = false;
        try {
            co_await std::move(wait);
            co_await std::move(request);
        } catch (const CancellationError &) {
            co_return;
        } catch (const APIClientError &) {
            apiFailure = true;
        } catch (const std::exception &error) {
            std::cout << "NoticeDetailViewModel - refreshPage " << error.what() << std::endl;
        }
        if (!alive(self, lifetime))
            co_return;
        if (apiFailure) {
            // Built apart from the await: a temporary inside it is destroyed twice by this compiler.
            const Retry retry = [self] { return retryNoticeDetailRefresh(self); };
            co_await handleNetworkError(retry);
            if (!alive(self, lifetime))
                co_return;
        }
    } else {
        try {
            co_await requestDetail(m_no);
        } catch (const std::exception &) {
            // A reload the user pulled fails quietly: what is shown stays.
        }
        if (!alive(self, lifetime))
            co_return;
    }
    setIsShowIndicator(false);
    setIsRefresh(false);
}

QCoro::Task<void> NoticeDetailViewModel::retryNoticeDetailRefresh(QPointer<NoticeDetailViewModel> self)
{
    if (!self)
        co_return;
    try {
        co_await self->requestDetail(self->m_no);
    } catch (const std::exception &) {
        // The network-error routine drops a failed retry; the screen keeps what it shows.
    }
}

} // namespace kx
