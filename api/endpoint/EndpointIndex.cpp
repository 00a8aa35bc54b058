/*
 * Holds the fixed table of web-API endpoints that the endpoint records are checked against, and
 * hands it out as a read-only span. Each row gives, in EndpointIndexEntry's member order, the
 * record name, method, path, version rule and time-out in seconds. It then says whether the
 * Authorization, QOVA-RT and X-Platform headers are sent. A path under the callers or alwaysV1
 * rule follows "/api/" and the version, so "/app/service/{subID}" is requested under "/api/", the
 * version, "/app/service/" and the escaped sub ID.
 */
#include "api/endpoint/EndpointIndex.h"

namespace kx {

namespace {
using VersionRule = EndpointIndexEntry::VersionRule;

// Rows are not unique by path: ErrorReport and ErrorList share "/app/error" and differ only by
// method, and the email and phone verification pairs share both method and path, told apart by
// name alone. LoginEndpoint alone uses VersionRule::none, since its path already holds "/api/",
// and alone sends X-Platform. TerminateEndpoint alone waits 15 seconds; every other row waits 3.
// TerminateStatus and AssignReset always use v1. Each row that sends QOVA-RT also sends
// Authorization.
constexpr EndpointIndexEntry entries[] = {
    { "AppInfoEndpoint", HTTPMethod::get, "/config/info", VersionRule::callers, 3.0, false, false, false },
    { "AppVersionEndpoint", HTTPMethod::get, "/config/version/{platform}", VersionRule::callers, 3.0, false, false,
        false },
    { "ErrorReportEndpoint", HTTPMethod::post, "/app/error", VersionRule::callers, 3.0, false, false, false },
    { "ErrorListEndpoint", HTTPMethod::get, "/app/error", VersionRule::callers, 3.0, false, false, false },
    { "IDFindEndpoint", HTTPMethod::post, "/user/find-id", VersionRule::callers, 3.0, false, false, false },
    { "IDsFindEndpoint", HTTPMethod::get, "/user/find-ids", VersionRule::callers, 3.0, false, false, false },
    { "PasswordIssueEndpoint", HTTPMethod::post, "/user/issue-password", VersionRule::callers, 3.0, false, false,
        false },
    { "PasswordResetEndpoint", HTTPMethod::post, "/user/reset-password", VersionRule::callers, 3.0, false, false,
        false },
    { "LoginEndpoint", HTTPMethod::post, "/api/login", VersionRule::none, 3.0, false, false, true },
    { "AccountInfoEndpoint", HTTPMethod::get, "/member", VersionRule::callers, 3.0, true, false, false },
    { "NoticeListEndpoint", HTTPMethod::get, "/app/noti", VersionRule::callers, 3.0, false, false, false },
    { "NoticeDetailEndpoint", HTTPMethod::get, "/app/noti/{no}", VersionRule::callers, 3.0, false, false, false },
    { "OrderEndpoint", HTTPMethod::post, "/appstore/payment/ord", VersionRule::callers, 3.0, true, false, false },
    { "OrderCompleteEndpoint", HTTPMethod::post, "/appstore/payment/complete", VersionRule::callers, 3.0, true, false,
        false },
    { "OrderCancelEndpoint", HTTPMethod::post, "/appstore/payment/ord/failure", VersionRule::callers, 3.0, true, false,
        false },
    { "OrderTokenEndpoint", HTTPMethod::get, "/appstore/ord/{uuid}/exists", VersionRule::callers, 3.0, true, false,
        false },
    { "ProductEndpoint", HTTPMethod::get, "/payment/service/products", VersionRule::callers, 3.0, true, false, false },
    { "PaymentListEndpoint", HTTPMethod::get, "/history/payments", VersionRule::callers, 3.0, true, false, false },
    { "PaymentDetailEndpoint", HTTPMethod::get, "/history/payment/{orderID}", VersionRule::callers, 3.0, true, false,
        false },
    { "PaymentProductListEndpoint", HTTPMethod::get, "/history/payment/{orderID}/products", VersionRule::callers, 3.0,
        true, false, false },
    { "VPNListEndpoint", HTTPMethod::get, "/app/service", VersionRule::callers, 3.0, true, false, false },
    { "VPNDetailEndpoint", HTTPMethod::get, "/app/service/{subID}", VersionRule::callers, 3.0, true, false, false },
    { "IDDuplicateEndpoint", HTTPMethod::get, "/user/{id}/exists", VersionRule::callers, 3.0, false, false, false },
    { "EmailDuplicateEndpoint", HTTPMethod::get, "/user/email/{email}/exists", VersionRule::callers, 3.0, false, false,
        false },
    { "EmailVerificateEndpoint", HTTPMethod::post, "/user/send-verification", VersionRule::callers, 3.0, false, false,
        false },
    { "EmailVerificateCodeEndpoint", HTTPMethod::post, "/user/check-verification", VersionRule::callers, 3.0, false,
        false, false },
    { "PhoneVerificateEndpoint", HTTPMethod::post, "/user/send-verification", VersionRule::callers, 3.0, false, false,
        false },
    { "PhoneVerificateCodeEndpoint", HTTPMethod::post, "/user/check-verification", VersionRule::callers, 3.0, false,
        false, false },
    { "PasswordCheckEndpoint", HTTPMethod::post, "/member/check-password", VersionRule::callers, 3.0, true, false,
        false },
    { "SignupEndpoint", HTTPMethod::post, "/user/sign-up", VersionRule::callers, 3.0, false, false, false },
    { "UserCancelEndpoint", HTTPMethod::delete_, "/member", VersionRule::callers, 3.0, true, true, false },
    { "TerminateEndpoint", HTTPMethod::post, "/app/terminate", VersionRule::callers, 15.0, true, true, false },
    { "TerminateStatusEndpoint", HTTPMethod::post, "/app/terminate/status", VersionRule::alwaysV1, 3.0, true, true,
        false },
    { "ConnectEndpoint", HTTPMethod::post, "/app/connect", VersionRule::callers, 3.0, true, true, false },
    { "AssignResetEndpoint", HTTPMethod::post, "/assign/reset", VersionRule::alwaysV1, 3.0, true, true, false },
    { "TerminatedEndpoint", HTTPMethod::post, "/app/terminated", VersionRule::callers, 3.0, true, true, false },
    { "RestartEndpoint", HTTPMethod::get, "/app/restart/status", VersionRule::callers, 3.0, true, true, false },
};
} // namespace

// The array has static storage, so the returned span never dangles; its rows come in the order
// listed above.
std::span<const EndpointIndexEntry> endpointIndex()
{
    // The span takes the array's whole extent, so a row added to the table appears here with no
    // count to update.
    return entries;
}

} // namespace kx
