// The member's own account: duplicate checks, verification codes, sign-up, password check
// and withdrawal. Each returns the service's yes or no; a no is no failure.

#include "api/client/APIClient.h"
#include "api/endpoints/membership/EmailDuplicateEndpoint.h"
#include "api/endpoints/membership/EmailVerificateCodeEndpoint.h"
#include "api/endpoints/membership/EmailVerificateEndpoint.h"
#include "api/endpoints/membership/IDDuplicateEndpoint.h"
#include "api/endpoints/membership/PasswordCheckEndpoint.h"
#include "api/endpoints/membership/PhoneVerificateCodeEndpoint.h"
#include "api/endpoints/membership/PhoneVerificateEndpoint.h"
#include "api/endpoints/membership/SignupEndpoint.h"
#include "api/endpoints/membership/UserCancelEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/StatusModel.h"
#include "api/facade/APIManager.h"
#include "api/models/membership/SignUpDataModel.h"

namespace kx {

// Unauthenticated: no tokens go out and none are saved, and the bare status record's flag is
// returned as is.
QCoro::Task<bool> APIManager::requestDuplicateID(QString memberID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const IDDuplicateEndpoint endpoint(call.baseURL, memberID, version);
    auto response = co_await call.client->request<StatusModel>(endpoint, cancel);
    co_return response.value.status;
}

// Same shape as the ID check, with the email as the endpoint's only input.
QCoro::Task<bool> APIManager::requestDuplicateEmail(QString email, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const EmailDuplicateEndpoint endpoint(call.baseURL, email, version);
    auto response = co_await call.client->request<StatusModel>(endpoint, cancel);
    co_return response.value.status;
}

// requestStatus decodes the code-and-message envelope, so a false answer still carries the
// service's code and message, which reach only the debug output.
QCoro::Task<bool> APIManager::requestEmailVerificate(
    QString memberID, QString email, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const EmailVerificateEndpoint endpoint(call.baseURL, EmailVerificateDataModel(memberID, email), version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// The email and the code the member received go into one designated-initialiser record, and the
// result is the envelope's status.
QCoro::Task<bool> APIManager::requestEmailVerificateCode(
    QString email, QString code, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const EmailVerificateCodeEndpoint endpoint(
        call.baseURL, EmailVerificateCodeDataModel { .email = email, .code = code }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// Phone counterpart of the email verification request, through the same status helper.
QCoro::Task<bool> APIManager::requestPhoneVerificate(
    QString memberID, QString phone, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PhoneVerificateEndpoint endpoint(call.baseURL, PhoneVerificateDataModel(memberID, phone), version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// Pairs the phone number with its code; the result comes from the envelope status, as in the email
// code check.
QCoro::Task<bool> APIManager::requestPhoneVerificateCode(
    QString phone, QString code, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PhoneVerificateCodeEndpoint endpoint(
        call.baseURL, PhoneVerificateCodeDataModel { .phone = phone, .code = code }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// Authorised with the access token alone; renewed tokens from the headers are kept before the
// boolean is returned.
QCoro::Task<bool> APIManager::requestPasswordMatch(QString password, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PasswordCheckEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), password, version);
    // The service answers this one call with a bare JSON boolean, not an envelope.
    auto response = co_await call.client->request<bool>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

// Sign-up sends no tokens and reads the bare status record, as the duplicate checks do.
QCoro::Task<bool> APIManager::requestSignUp(SignUpDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const SignupEndpoint endpoint(call.baseURL, data, version);
    auto response = co_await call.client->request<StatusModel>(endpoint, cancel);
    co_return response.value.status;
}

// Withdrawal sends both tokens and decodes the envelope inline instead of through requestStatus,
// which has no step for headers. It prints a false status and then keeps any tokens the headers
// carry.
QCoro::Task<bool> APIManager::requestUserCancel(QString password, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const UserCancelEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh), password, version);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    debugPrintFalseStatus(response.value.status, response.value.data);
    // Tokens are saved even when the status is false, since saving depends only on the headers.
    saveTokens(response.headers);
    co_return response.value.status;
}

} // namespace kx
