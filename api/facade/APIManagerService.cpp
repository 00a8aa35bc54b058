// The customer's VPN services: one page of the list, or the service of one sub-ID.

#include "api/client/APIClient.h"
#include "api/endpoints/service/VPNDetailEndpoint.h"
#include "api/endpoints/service/VPNListEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceDataModel.h"
#include "api/models/service/ServiceModel.h"

namespace kx {

// Sends the access token with the filter model, hands the answer's headers to saveTokens and
// returns the page envelope whole, so the paging fields and status reach the caller.
QCoro::Task<PageBodyModel<ServiceModel>> APIManager::requestVPNList(
    ServiceDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const VPNListEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), data, version);
    auto response = co_await call.client->request<PageBodyModel<ServiceModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

// Looks up one service by sub-ID and unwraps the BodyModel, returning only its data. The status is
// not returned, and the headers still go to saveTokens.
QCoro::Task<ServiceModel> APIManager::requestVPNDetail(QString subID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const VPNDetailEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), subID, version);
    auto response = co_await call.client->request<BodyModel<ServiceModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

} // namespace kx
