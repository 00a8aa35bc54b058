#pragma once

// The one object through which the rest of the system talks to the service's web API.
//
//   APIManager::shared().initialize(baseURL, std::nullopt, storedRefreshToken, session,
//                                   OSPlatform::macOS, false, tokenStorage);
//   ServiceModel service = co_await APIManager::shared().requestVPNDetail(subID, APIVersion::v2);
//
// Every operation is a coroutine that checks for a client and a usable base URL, puts
// the stored tokens into its endpoint (authorised calls), sends it through the client,
// saves the tokens the answer's headers carry and unwraps the envelope. An envelope whose
// status is false is returned like any other; the caller decides. Errors of the pipeline
// pass through unchanged; only the error reports swallow theirs.
//
// Every request operation takes an optional CancelToken last: cancelling it aborts the
// call's transfer (a token renewal that other calls share runs on) and the call fails with
// kx::CancellationError. A default token never cancels.

// The records the calls take and return are only declared here: a file includes the
// headers of the records it sends or awaits, so a screen does not compile every record.
// The enumerations and the cancel token stay whole: the members' defaults and the calls'
// default argument need them.
#include "api/base/APIStatus.h"
#include "api/base/APIVersion.h"
#include "api/base/OSPlatform.h"
#include "platform/async/CancelToken.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

class APIClient;
class Endpoint;
class ResponseHeaders;
class TokenStorage;
class URLSession;
template <typename T> struct BodyModel;
template <typename T> struct PageBodyModel;
struct AccountModel;
struct AppInfoModel;
struct AppVersionModel;
struct CodeMessageModel;
struct ConnectModel;
struct EmailContact;
struct ErrorDataModel;
class ErrorReportType;
struct IDsFindDataModel;
struct IDsFindModel;
struct NoticeDetailModel;
class NoticeModel;
struct OrderCancelDataModel;
struct OrderCompleteModel;
struct OrderDataModel;
struct OrderModel;
struct PaymentDetailModel;
struct PaymentListDataModel;
class PaymentModel;
struct PaymentProductDataModel;
struct PaymentProductModel;
struct PhoneContact;
struct ProductInfoModel;
struct SearchModel;
struct ServiceDataModel;
class ServiceModel;
struct SignUpDataModel;
struct TokenModel;
enum class ServiceProductType;
enum class VPNServicePaymentType;

class APIManager {
public:
    /// The one instance of the process, made on first use.
    static APIManager &shared();

    APIManager() = default;
    APIManager(const APIManager &) = delete;
    APIManager &operator=(const APIManager &) = delete;

    /// Stores the settings, hands both tokens to the storage (access first, absent ones too)
    /// and makes a new client. May be called again; calls already running keep the client
    /// and base URL they started with. `session` and `storage` must outlive the facade's use.
    void initialize(QString baseURL, std::optional<QString> accessToken, std::optional<QString> refreshToken,
        URLSession &session, OSPlatform xPlatform, bool isDebugMode, TokenStorage &storage);

    /// Request-state flag for callers; no operation of the facade changes it.
    APIStatus apiStatus = APIStatus::idle;

    const QString &baseURL() const { return m_baseURL; }
    OSPlatform xPlatform() const { return m_xPlatform; }
    bool isDebugMode() const { return m_isDebugMode; }
    bool isInitialized() const { return m_client != nullptr; }

    /// The tokens live only in the storage; without one they read as absent and writes do nothing.
    std::optional<QString> accessToken() const;
    void setAccessToken(std::optional<QString> token);
    std::optional<QString> refreshToken() const;
    void setRefreshToken(std::optional<QString> token);

    // VPN session.
    QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestTerminateStatus(QString subID, CancelToken cancel = {});
    QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString vpnName, QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<void> requestAssignReset(QString subID, CancelToken cancel = {});
    QCoro::Task<void> requestTerminated(QString subID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestRestart(QString subID, QString deviceID, APIVersion version, CancelToken cancel = {});

    // Client information.
    QCoro::Task<AppInfoModel> reqeustAppInfo(APIVersion version, CancelToken cancel = {});
    QCoro::Task<AppVersionModel> requestAppVersion(APIVersion version, CancelToken cancel = {});

    // Error reports: they never fail and return once the report was answered or lost.
    ErrorDataModel getErrorData(const ErrorReportType &type) const;
    QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion version, CancelToken cancel = {});
    QCoro::Task<void> requestErrorReport(QString errorType, QString message, ServiceModel service, QString vpnType,
        QString subID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<void> requestErrorReport(QString code, QString message, QString subID, QString vpnType,
        QString serviceType, APIVersion version, CancelToken cancel = {});

    // VPN services.
    QCoro::Task<PageBodyModel<ServiceModel>> requestVPNList(
        ServiceDataModel data, APIVersion version, CancelToken cancel = {});
    QCoro::Task<ServiceModel> requestVPNDetail(QString subID, APIVersion version, CancelToken cancel = {});

    // Notices.
    QCoro::Task<PageBodyModel<NoticeModel>> requestNoticeList(
        SearchModel search, APIVersion version, CancelToken cancel = {});
    QCoro::Task<NoticeDetailModel> requestNoticeDetail(qint64 no, APIVersion version, CancelToken cancel = {});

    // Products and orders of service time.
    QCoro::Task<std::vector<ProductInfoModel>> requestProductsInfo(
        ServiceProductType serviceType, VPNServicePaymentType payType, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestOrderToken(QString uuid, APIVersion version, CancelToken cancel = {});
    QCoro::Task<OrderModel> requestOrder(OrderDataModel data, APIVersion version, CancelToken cancel = {});
    QCoro::Task<OrderCompleteModel> requestOrderComplete(
        QString orderID, QString transactionID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestOrderCancel(OrderCancelDataModel data, APIVersion version, CancelToken cancel = {});

    // Payment history.
    QCoro::Task<PageBodyModel<PaymentModel>> requestPaymentList(
        PaymentListDataModel data, APIVersion version, CancelToken cancel = {});
    QCoro::Task<PaymentDetailModel> requestPaymentDetail(QString orderID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<PageBodyModel<PaymentProductModel>> requestPaymentProducts(
        PaymentProductDataModel data, APIVersion version, CancelToken cancel = {});

    // Membership.
    QCoro::Task<bool> requestDuplicateID(QString memberID, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestDuplicateEmail(QString email, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestEmailVerificate(
        QString memberID, QString email, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestEmailVerificateCode(
        QString email, QString code, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPhoneVerificate(
        QString memberID, QString phone, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPhoneVerificateCode(
        QString phone, QString code, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPasswordMatch(QString password, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestSignUp(SignUpDataModel data, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestUserCancel(QString password, APIVersion version, CancelToken cancel = {});

    // Account recovery. requestIDFind returns the service's text; requestIDFindStatus asks the
    // same with the contact under "contact" and returns the answer's status.
    QCoro::Task<QString> requestIDFind(
        QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<QString> requestIDFind(
        QString memberName, EmailContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestIDFindStatus(
        QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestIDFindStatus(
        QString memberName, EmailContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<PageBodyModel<IDsFindModel>> requestIDsFind(
        IDsFindDataModel data, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPasswordIssueTmp(
        QString memberID, QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPasswordIssueTmp(
        QString memberID, QString memberName, EmailContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPasswordReset(
        QString memberID, QString memberName, PhoneContact contact, APIVersion version, CancelToken cancel = {});
    QCoro::Task<bool> requestPasswordReset(
        QString memberID, QString memberName, EmailContact contact, APIVersion version, CancelToken cancel = {});

    // Login and account.
    /// Logs in; keeps the tokens of the answer's headers and returns the member type ("" when none).
    QCoro::Task<QString> requestLogin(QString id, QString password, CancelToken cancel = {});
    QCoro::Task<AccountModel> requestAccountInfo(APIVersion version, CancelToken cancel = {});

private:
    /// What a call takes once, at its start: later initialisations do not change it.
    struct Call {
        std::shared_ptr<APIClient> client;
        QUrl baseURL;
    };
    enum class Tokens { accessOnly, accessAndRefresh };

    /// Fails with clientNotInitialized or invalidURL before anything is built.
    Call begin() const;
    TokenModel tokens(Tokens which) const;
    /// Saves the "Authorization" and refresh-token headers of a successful answer, access first.
    void saveTokens(const ResponseHeaders &headers) const;
    void debugPrint(const QString &line) const;
    void debugPrintFalseStatus(bool status, const CodeMessageModel &data) const;
    /// Sends a call whose answer is a status with a code and message; a false status is printed in debug mode.
    QCoro::Task<bool> requestStatus(
        std::shared_ptr<APIClient> client, const Endpoint &endpoint, CancelToken cancel) const;

    QCoro::Task<void> sendErrorReport(ErrorDataModel report, APIVersion version, CancelToken cancel);
    QCoro::Task<bool> sendIDFindStatus(
        QString memberName, QString contact, bool printFalseStatus, APIVersion version, CancelToken cancel);

    TokenStorage *m_storage = nullptr;
    QString m_baseURL;
    bool m_isDebugMode = false;
    std::shared_ptr<APIClient> m_client;
    OSPlatform m_xPlatform = OSPlatform::iOS;
};

} // namespace kx
