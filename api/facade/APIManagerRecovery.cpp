// Account recovery: finding member IDs, temporary passwords and password resets. None of
// these calls sends or keeps tokens.

#include "api/client/APIClient.h"
#include "api/endpoints/recovery/IDFindEndpoint.h"
#include "api/endpoints/recovery/IDsFindEndpoint.h"
#include "api/endpoints/recovery/PasswordIssueEndpoint.h"
#include "api/endpoints/recovery/PasswordResetEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/recovery/ContactArgument.h"
#include "api/models/recovery/IDsFindDataModel.h"
#include "api/models/recovery/IDsFindModel.h"

namespace kx {

namespace {

// Shared by both requestIDFind overloads once the contact is filled in. The client and base URL
// are taken by value, so the coroutine frame holds its own copies while it is suspended. No token
// is sent or saved.
QCoro::Task<QString> findID(
    std::shared_ptr<APIClient> client, QUrl baseURL, IDFindDataModel data, APIVersion version, CancelToken cancel)
{
    const IDFindEndpoint endpoint(baseURL, data, version);
    // The status is not looked at: a text answer is returned whatever it says.
    auto response = co_await client->request<BodyModel<QString>>(endpoint, cancel);
    co_return response.value.data;
}

} // namespace

// Fills only the phone of the data model, leaving email unset, then awaits the shared findID
// helper.
QCoro::Task<QString> APIManager::requestIDFind(
    QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    IDFindDataModel data;
    data.memberName = memberName;
    data.phone = contact.phone;
    co_return co_await findID(call.client, call.baseURL, std::move(data), version, cancel);
}

// The email counterpart of the phone overload: only the email field is set before findID is
// called.
QCoro::Task<QString> APIManager::requestIDFind(
    QString memberName, EmailContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    IDFindDataModel data;
    data.memberName = memberName;
    data.email = contact.email;
    co_return co_await findID(call.client, call.baseURL, std::move(data), version, cancel);
}

// The phone form passes false, so a false status is not printed.
QCoro::Task<bool> APIManager::requestIDFindStatus(
    QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel)
{
    co_return co_await sendIDFindStatus(memberName, contact.phone, false, version, cancel);
}

// The email form passes true, so a false status is handed to debugPrintFalseStatus.
QCoro::Task<bool> APIManager::requestIDFindStatus(
    QString memberName, EmailContact contact, APIVersion version, CancelToken cancel)
{
    co_return co_await sendIDFindStatus(memberName, contact.email, true, version, cancel);
}

// Uses the same IDFindEndpoint as findID but fills the generic contact field instead of phone or
// email. The answer is decoded as a CodeMessageModel, and only its status flag is returned.
QCoro::Task<bool> APIManager::sendIDFindStatus(
    QString memberName, QString contact, bool printFalseStatus, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    IDFindDataModel data;
    data.memberName = memberName;
    data.contact = contact;
    const IDFindEndpoint endpoint(call.baseURL, data, version);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    if (printFalseStatus)
        debugPrintFalseStatus(response.value.status, response.value.data);
    co_return response.value.status;
}

// Returns the whole page envelope, status included. On a false status the member IDs of the
// returned items are joined into a debug line: items "a" and "b" give "[IDsFind] status false,
// data: [a, b]", and an empty page gives "data: []".
QCoro::Task<PageBodyModel<IDsFindModel>> APIManager::requestIDsFind(
    IDsFindDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const IDsFindEndpoint endpoint(call.baseURL, data, version);
    auto response = co_await call.client->request<PageBodyModel<IDsFindModel>>(endpoint, cancel);
    if (!response.value.status) {
        QStringList ids;
        for (const auto &found : response.value.data)
            ids.append(found.memberID);
        debugPrint(QStringLiteral("[IDsFind] status false, data: [%1]").arg(ids.join(QStringLiteral(", "))));
    }
    co_return response.value;
}

// Builds the request from the member ID, the name and the phone only. The status is fetched
// through requestStatus with the Call's client, and no tokens are sent.
QCoro::Task<bool> APIManager::requestPasswordIssueTmp(
    QString memberID, QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PasswordIssueEndpoint endpoint(call.baseURL,
        PasswordIssueDataModel { .memberID = memberID, .memberName = memberName, .phone = contact.phone }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// Same as the phone form, with email set instead of phone.
QCoro::Task<bool> APIManager::requestPasswordIssueTmp(
    QString memberID, QString memberName, EmailContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PasswordIssueEndpoint endpoint(call.baseURL,
        PasswordIssueDataModel { .memberID = memberID, .memberName = memberName, .email = contact.email }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// Uses the same PasswordIssueDataModel as the temporary-password issue; only the endpoint differs,
// here PasswordResetEndpoint.
QCoro::Task<bool> APIManager::requestPasswordReset(
    QString memberID, QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PasswordResetEndpoint endpoint(call.baseURL,
        PasswordIssueDataModel { .memberID = memberID, .memberName = memberName, .phone = contact.phone }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

// The email form of the reset, built the same way as the phone form.
QCoro::Task<bool> APIManager::requestPasswordReset(
    QString memberID, QString memberName, EmailContact contact, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PasswordResetEndpoint endpoint(call.baseURL,
        PasswordIssueDataModel { .memberID = memberID, .memberName = memberName, .email = contact.email }, version);
    co_return co_await requestStatus(call.client, endpoint, cancel);
}

} // namespace kx
