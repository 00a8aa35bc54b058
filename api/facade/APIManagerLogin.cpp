// Login and the account of the member who is logged in.

#include "api/base/WireHeaders.h"
#include "api/client/APIClient.h"
#include "api/endpoints/login/AccountInfoEndpoint.h"
#include "api/endpoints/login/LoginEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/EmptyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/login/AccountModel.h"

namespace kx {

// Sends the credentials with the facade's platform and keeps any tokens in the answer's headers.
// It then returns the member type from the first of the two header spellings found, lowercase
// tried first, or an empty string when neither is present.
QCoro::Task<QString> APIManager::requestLogin(QString id, QString password, CancelToken cancel)
{
    const Call call = begin();
    const LoginEndpoint endpoint(
        call.baseURL, LoginDataModel { .id = id, .password = password, .xPlatform = m_xPlatform });
    // Only the answer's headers matter: the body is not read.
    auto response = co_await call.client->request<EmptyModel>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.headers
        .firstValue({ QString::fromLatin1(wire::memberTypeLower), QString::fromLatin1(wire::memberType) })
        .value_or(QString());
}

QCoro::Task<AccountModel> APIManager::requestAccountInfo(APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    // Only the access token is sent; renewed tokens in the answer's headers are stored before the
    // account data is returned.
    const AccountInfoEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), version);
    auto response = co_await call.client->request<BodyModel<AccountModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

} // namespace kx
