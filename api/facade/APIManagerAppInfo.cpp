// What the service publishes about the client: terms texts and the latest version.

#include "api/client/APIClient.h"
#include "api/endpoints/app/AppInfoEndpoint.h"
#include "api/endpoints/app/AppVersionEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/app/AppInfoModel.h"
#include "api/models/app/AppVersionModel.h"

namespace kx {

QCoro::Task<AppInfoModel> APIManager::reqeustAppInfo(APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const AppInfoEndpoint endpoint(call.baseURL, version);
    auto response = co_await call.client->request<BodyModel<AppInfoModel>>(endpoint, cancel);
    co_return response.value.data;
}

QCoro::Task<AppVersionModel> APIManager::requestAppVersion(APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    // The platform is the facade's own; callers never choose it.
    const AppVersionEndpoint endpoint(call.baseURL, m_xPlatform, version);
    auto response = co_await call.client->request<BodyModel<AppVersionModel>>(endpoint, cancel);
    co_return response.value.data;
}

} // namespace kx
