#include "screens/notice/NoticeDetailViewModel.h"

#include "api/facade/APIManager.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "platform/async/Attempt.h"
#include "platform/async/Detach.h"
#include "platform/async/ErrorText.h"
#include "screens/base/MinimumWait.h"
#include "screens/base/ScreensLog.h"

#include <QPointer>
#include <QTimer>

namespace kx {

NoticeDetailViewModel::NoticeDetailViewModel(qint64 no, const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
    , m_no(no)
{ }

NoticeDetailViewModel::~NoticeDetailViewModel()
{
    // The model's waits end from the event loop, not from here: a cancelled sleep resumes its
    // coroutine at once, and none may run inside the destructor. Each then finds its guard gone.
    QTimer::singleShot(0, [waits = m_waits] { waits.cancel(); });
}

QCoro::Task<void> NoticeDetailViewModel::requestDetail(qint64 no)
{
    if (status() != APIStatus::idle)
        co_return;
    QPointer<NoticeDetailViewModel> self(this);
    setStatus(APIStatus::requseting);
    std::optional<NoticeDetailModel> answer;
    std::exception_ptr failure;
    try {
        answer = co_await apiManager().requestNoticeDetail(no, APIVersion::v1, m_waits);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    setStatus(APIStatus::idle);
    if (failure)
        std::rethrow_exception(failure);
    m_data = std::move(answer);
    emit dataChanged();
}

void NoticeDetailViewModel::refresh(bool withIndicator)
{
    detach(this, refreshPage(withIndicator), "notice load");
}

QCoro::Task<void> NoticeDetailViewModel::refreshPage(bool withIndicator)
{
    QPointer<NoticeDetailViewModel> self(this);
    setIsRefresh(true);
    if (withIndicator) {
        setIsShowIndicator(true);
        // The cover stays at least 1 s and until the answer has come; a failure is an answer too, handled
        // once the second is over.
        std::optional<Expected<void, std::exception_ptr>> outcome;
        try {
            outcome = co_await notSoonerThan(shortestIndicator, attempt(requestDetail(m_no)), m_waits);
        } catch (const CancellationError &) {
            co_return;
        }
        if (!self)
            co_return;
        // The notice screen does not end the session: an expired one goes through the network-error
        // routine as well.
        const bool apiFailure = !*outcome && triageFailure(outcome->error()) != RequestFailure::other;
        if (!*outcome && !apiFailure)
            qCWarning(lcScreensNotice) << "NoticeDetailViewModel - refreshPage " << describeError(outcome->error());
        if (apiFailure) {
            // Built apart from the await: a temporary inside it is destroyed twice by this compiler.
            const Retry retry = [self] { return retryNoticeDetailRefresh(self); };
            co_await handleNetworkError(retry);
            if (!self)
                co_return;
        }
    } else {
        try {
            co_await requestDetail(m_no);
        } catch (const std::exception &) {
            // A reload the user pulled fails quietly: what is shown stays.
        }
        if (!self)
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
