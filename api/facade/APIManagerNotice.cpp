// The service's notices: sent without tokens, and the answer's headers are not read.

#include "api/client/APIClient.h"
#include "api/endpoints/notice/NoticeDetailEndpoint.h"
#include "api/endpoints/notice/NoticeListEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/SearchModel.h"
#include "api/facade/APIManager.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "api/models/notice/NoticeModel.h"

namespace kx {

// Returns the whole page envelope without unwrapping it, so paging fields and status reach the
// caller. The search goes into the endpoint unchanged, and no token or header is handled.
QCoro::Task<PageBodyModel<NoticeModel>> APIManager::requestNoticeList(
    SearchModel search, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const NoticeListEndpoint endpoint(call.baseURL, search, version);
    auto response = co_await call.client->request<PageBodyModel<NoticeModel>>(endpoint, cancel);
    co_return response.value;
}

// Unwraps the BodyModel and returns only its data. The envelope's status is dropped, so a false
// status still yields whatever data was decoded.
QCoro::Task<NoticeDetailModel> APIManager::requestNoticeDetail(qint64 no, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const NoticeDetailEndpoint endpoint(call.baseURL, no, version);
    auto response = co_await call.client->request<BodyModel<NoticeDetailModel>>(endpoint, cancel);
    co_return response.value.data;
}

} // namespace kx
