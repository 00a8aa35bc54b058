#include "vpn/connect/ConnectVPN.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "platform/async/Clock.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/PlatformError.h"
#include "tunnel/device/DeviceID.h"
#include "tunnel/settings/OpenVPNError.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/ikev2/IKEv2Error.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNConnectError.h"

#include <QDebug>

namespace kx {

namespace {

constexpr int maxPolls = 30;
constexpr std::int64_t connectingCountLimit = 4;
constexpr std::int64_t reassertingCountLimit = 3;

enum class Verdict { failed, keepWaiting, checkTunnel };

Verdict judge(const std::optional<OpenVPNMessageResponse> &reply)
{
    if (!reply)
        return Verdict::failed;
    switch (reply->kind()) {
    case OpenVPNMessageResponse::Case::connecting:
        if (reply->count() >= connectingCountLimit || reply->step() == OpenVPNConnectState::fail)
            return Verdict::failed;
        return reply->step() == OpenVPNConnectState::done ? Verdict::checkTunnel : Verdict::keepWaiting;
    case OpenVPNMessageResponse::Case::reassarting:
        return reply->count() >= reassertingCountLimit ? Verdict::failed : Verdict::keepWaiting;
    case OpenVPNMessageResponse::Case::stop:
        return Verdict::failed;
    case OpenVPNMessageResponse::Case::error:
    case OpenVPNMessageResponse::Case::connectInfo:
    case OpenVPNMessageResponse::Case::idle:
    case OpenVPNMessageResponse::Case::disconnected:
        return Verdict::keepWaiting;
    }
    return Verdict::keepWaiting;
}

// The reply as a log line; connection details are named, never written out.
QString describe(const std::optional<OpenVPNMessageResponse> &reply)
{
    if (!reply)
        return QString();
    switch (reply->kind()) {
    case OpenVPNMessageResponse::Case::connecting:
        return QStringLiteral("connecting(step: %1, count: %2)")
            .arg(OpenVPNConnectState(reply->step()).rawValue())
            .arg(reply->count());
    case OpenVPNMessageResponse::Case::reassarting:
        return QStringLiteral("reassarting(count: %1)").arg(reply->count());
    case OpenVPNMessageResponse::Case::idle:
        return QStringLiteral("idle");
    case OpenVPNMessageResponse::Case::disconnected:
        return QStringLiteral("disconnected");
    case OpenVPNMessageResponse::Case::stop:
        return QStringLiteral("stop");
    case OpenVPNMessageResponse::Case::error:
        return QStringLiteral("error");
    case OpenVPNMessageResponse::Case::connectInfo:
        return QStringLiteral("connectInfo");
    }
    return QString();
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The error's code as the platform would number it: a platform error keeps its own, our error types give
// the position of their case.
int errorCode(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError &e) {
        return e.code();
    } catch (const VPNConnectError &e) {
        return int(e.kind());
    } catch (const APIClientError &e) {
        return int(e.errorCase());
    } catch (const OpenVPNError &e) {
        return int(e.kind());
    } catch (const IKEv2Error &e) {
        return int(e.errorCase());
    } catch (...) {
        return 0;
    }
}

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError &e) {
        return e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
    } catch (...) {
        return describe(error);
    }
}

QVariantMap errorInfo(std::exception_ptr error)
{
    return { { ConnectionNotification::errorKey, QVariant::fromValue(ConnectFailure { error, describe(error) }) } };
}

void postListReset()
{
    NotificationCenter::shared().post(ConnectionNotification::listReset);
}

} // namespace

struct ConnectVPN::Attempt {
    CancelToken token = CancelToken::make();
    VPNStartStep step;
    VPNType type = VPNType::openVPN;
    QString subID;
    ServiceModel service;
    std::optional<ConnectModel> connectInfo;
    std::optional<QByteArray> cryptionKey;
    bool finished = false;
    bool abandoned = false;

    bool isOpenVPN() const { return type == VPNType::openVPN; }
};

ConnectVPN::ConnectVPN(QObject *parent)
    : QObject(parent)
    , m_ownedApi(std::make_unique<APIConnectWebApi>(APIManager::shared()))
    , m_vpnManager(VPNManager::shared())
    , m_apiManager(*m_ownedApi)
    , m_deviceID([] { return getDeviceID(); })
{
    observeCancel();
}

ConnectVPN::ConnectVPN(VPNControl &vpnManager, ConnectWebApi &apiManager, DeviceIDSource deviceID, QObject *parent)
    : QObject(parent)
    , m_vpnManager(vpnManager)
    , m_apiManager(apiManager)
    , m_deviceID(std::move(deviceID))
{
    observeCancel();
}

ConnectVPN::~ConnectVPN()
{
    cancel();
}

void ConnectVPN::observeCancel()
{
    NotificationCenter::shared().observe(ConnectionNotification::connectVPNCancel, this, [this](const Notification &) {
        log(QStringLiteral("🛑 STOP 🛑"));
        cancel();
    });
}

void ConnectVPN::connect(VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey)
{
    cancel();
    auto attempt = std::make_shared<Attempt>();
    attempt->type = type;
    attempt->subID = std::move(subID);
    attempt->service = std::move(service);
    attempt->cryptionKey = std::move(cryptionKey);
    m_attempt = attempt;
    // The attempt starts at its first suspension point; connect() returns before anything is posted.
    QMetaObject::invokeMethod(
        this, [this, attempt] { runConnectTask(attempt); }, Qt::QueuedConnection);
}

void ConnectVPN::cancel()
{
    if (m_attempt)
        m_attempt->token.cancel();
}

bool ConnectVPN::superseded(const Attempt &a) const
{
    return m_attempt.get() != &a;
}

bool ConnectVPN::isRunning() const
{
    return m_attempt && !m_attempt->finished;
}

const VPNStartStep &ConnectVPN::step() const
{
    return m_attempt ? m_attempt->step : m_idleStep;
}

void ConnectVPN::postComplete(bool success, const QString &publicIP)
{
    NotificationCenter::shared().post(
        ConnectionNotification::completeVPN, QVariant(success), { { ConnectionNotification::publicIPKey, publicIP } });
}

void ConnectVPN::postStatus(ConnectVPNStatus status, const QVariantMap &userInfo)
{
    if (!m_attempt)
        return;
    NotificationCenter::shared().post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(status), userInfo);
}

void ConnectVPN::log(const QString &text)
{
    if (m_vpnManager.isDebugMode())
        qCritical().noquote() << "[Log]" << text;
}

QCoro::Task<void> ConnectVPN::runConnectTask(std::shared_ptr<Attempt> attempt)
{
    Attempt &a = *attempt;
    a.step.current = VPNStartState::none;
    a.step.failur = VPNStartFailState::none;
    a.step.countFailur = 0;
    a.step.countReset = 0;

    while (a.step.current != VPNStartState::done) {
        if (a.token.isCancelled())
            break;
        std::exception_ptr error;
        bool endNow = false;
        try {
            a.token.check();
            endNow = co_await runState(a);
        } catch (const std::exception &) {
            error = std::current_exception();
        }
        // An attempt that a newer one replaced ends quietly: its failures and notices are no longer the user's.
        if (superseded(a))
            break;
        if (error)
            co_await dispatchError(a, error);
        // A failure that could not be handled ends the attempt instead of running the failing state again.
        if (endNow || a.abandoned || a.token.isCancelled())
            break;
    }
    a.finished = true;
}

QCoro::Task<bool> ConnectVPN::runState(Attempt &a)
{
    switch (a.step.current) {
    case VPNStartState::none:
        postStatus(ConnectVPNStatus::connecting);
        co_await m_vpnManager.disconnect();
        a.step.nextStep(true);
        break;
    case VPNStartState::terminate: {
        const std::optional<QString> deviceID = m_deviceID();
        if (!deviceID)
            a.step.nextStep(false);
        else
            co_await runTerminateStep(a, *deviceID);
        break;
    }
    case VPNStartState::info:
        co_await runInfoStep(a);
        break;
    case VPNStartState::load:
        if (!a.connectInfo)
            throw VPNConnectError::notFoundConnectInfo();
        co_await m_vpnManager.load(a.isOpenVPN(), *a.connectInfo, a.subID, a.cryptionKey);
        if (a.token.isCancelled())
            co_return true;
        a.step.nextStep(true);
        break;
    case VPNStartState::connect:
        if (!a.connectInfo)
            throw VPNConnectError::notFoundConnectInfo();
        co_await runConnectStep(a);
        break;
    case VPNStartState::reset:
        if (!a.service.serviceType)
            throw VPNConnectError::notFoundServiceInfo();
        co_await runResetStep(a);
        break;
    case VPNStartState::fail:
        co_await runFailStep(a);
        break;
    case VPNStartState::done:
        break;
    }
    co_return false;
}

QCoro::Task<void> ConnectVPN::runTerminateStep(Attempt &a, QString deviceID)
{
    const auto answer = co_await m_apiManager.requestTerminateRequest(a.subID, deviceID, APIVersion::v2);
    if (answer.status) {
        a.step.nextStep(true);
    } else {
        a.step.failurMessage = answer.data.code + answer.data.message;
        a.step.nextStep(false);
    }
}

QCoro::Task<void> ConnectVPN::runInfoStep(Attempt &a)
{
    const auto answer
        = co_await m_apiManager.requestConnectInfo(VPNType(a.type).apiName(), a.subID, std::nullopt, APIVersion::v2);
    m_vpnManager.setIsNeedTerminated(a.service.serviceType == VPNServiceType::dynamicVPN);
    a.connectInfo = answer.data;
    a.service.publicIP = answer.data.publicIP;
    a.step.nextStep(answer.status);
}

QCoro::Task<void> ConnectVPN::runConnectStep(Attempt &a)
{
    if (!a.isOpenVPN()) {
        co_await m_vpnManager.connect(false, a.token);
        const auto status = co_await m_vpnManager.getStatus(false);
        if (superseded(a))
            co_return;
        if (status == VPNStatus::connected) {
            co_await completeConnect(a);
        } else {
            postComplete(false, QString());
            postListReset();
            a.step.nextStep(false);
        }
        co_return;
    }

    std::exception_ptr error;
    try {
        co_await m_vpnManager.connect(true, a.token);
        for (int n = 1; n <= maxPolls; ++n) {
            log(QStringLiteral("🔵 connecting: %1").arg(n));
            co_await Clock::shared().sleep(std::chrono::seconds(1), a.token);
            const auto reply = co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::status);
            if (superseded(a))
                co_return;
            log(describe(reply));
            const Verdict verdict = judge(reply);
            if (verdict == Verdict::failed) {
                a.step.nextStep(false);
                co_return;
            }
            if (verdict == Verdict::checkTunnel && co_await m_vpnManager.getStatus(true) == VPNStatus::connected) {
                co_await completeConnect(a);
                co_return;
            }
        }
    } catch (const std::exception &) {
        error = std::current_exception();
    }

    if (error)
        log(QStringLiteral("🔵 ") + describe(error));
    // The tunnel now belongs to the attempt that replaced this one: it judges the tunnel, not this one.
    if (superseded(a))
        co_return;
    if (co_await m_vpnManager.getStatus(true) == VPNStatus::connected) {
        co_await completeConnect(a);
    } else if (error) {
        postComplete(false, QString());
        postListReset();
        a.step.nextStep(false);
    } else {
        a.step.nextStep(false);
    }
}

QCoro::Task<void> ConnectVPN::completeConnect(Attempt &a)
{
    if (superseded(a))
        co_return;
    QString publicIP;
    if (a.isOpenVPN()) {
        std::optional<OpenVPNMessageResponse> reply;
        try {
            reply = co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::connectInfo);
        } catch (const std::exception &e) {
            log(QStringLiteral("🔵 ") + QString::fromUtf8(e.what()));
        }
        if (reply && reply->kind() == OpenVPNMessageResponse::Case::connectInfo && reply->info())
            publicIP = reply->info()->publicIP;
    } else if (a.connectInfo) {
        publicIP = a.connectInfo->publicIP;
    }
    postComplete(true, publicIP);
    postStatus(ConnectVPNStatus::connected);
    postListReset();
    a.step.nextStep(true);
}

QCoro::Task<void> ConnectVPN::runResetStep(Attempt &a)
{
    if (a.isOpenVPN())
        co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::kill);
    const bool needTerminated = m_vpnManager.isNeedTerminated();
    co_await m_vpnManager.disconnect();
    if (needTerminated)
        co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
    a.step.nextStep(true);
}

QCoro::Task<void> ConnectVPN::runFailStep(Attempt &a)
{
    postComplete(false, QString());
    const VPNStartFailState failur = a.step.failur;
    const QString apiName = VPNType(a.type).apiName();
    switch (failur) {
    case VPNStartFailState::failTerminate:
        if (!a.service.publicIP.isEmpty())
            co_await m_apiManager.requestErrorReport(
                ErrorReportType::terminateFail(a.step.failurMessage), APIVersion::v1);
        else
            co_await m_apiManager.requestErrorReport(ErrorReportType::serviceInfo(a.service), APIVersion::v1);
        break;
    case VPNStartFailState::failInfo:
        co_await m_apiManager.requestErrorReport(ErrorReportType::connectInfo(), APIVersion::v1);
        break;
    case VPNStartFailState::failReset:
        co_await m_apiManager.requestErrorReport(
            ErrorReportType::connectRetryMax(a.subID, apiName, a.service.publicIP), APIVersion::v1);
        break;
    case VPNStartFailState::none:
        break;
    }
    if (m_vpnManager.isNeedTerminated()) {
        co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        m_vpnManager.setIsNeedTerminated(false);
    }
    postStatus(ConnectVPNStatus::disconnected, { { ConnectionNotification::failurKey, failur.rawValue() } });
    co_await m_vpnManager.stopAndRemove(a.isOpenVPN());
    a.step.current = VPNStartState::done;
}

namespace {

struct Route {
    bool abort = false;
    std::optional<QString> message;
    std::optional<ErrorReportType> reportType;
};

Route classify(std::exception_ptr error)
{
    const auto handle = [](std::optional<QString> message, std::optional<ErrorReportType> type) {
        return Route { false, std::move(message), std::move(type) };
    };
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &e) {
        if (e.errorCase() == APIClientError::Case::unauthorized)
            return handle(QStringLiteral("Login Token Invaild"), ErrorReportType::tokenInvaild());
    } catch (const IKEv2Error &e) {
        if (e.errorCase() == IKEv2Error::Case::timeout)
            return handle(QStringLiteral("Profile Resd Timeout"), ErrorReportType::connectProfile());
        if (e.errorCase() == IKEv2Error::Case::failSaveProfile)
            return Route { true, std::nullopt, std::nullopt };
        return handle(std::nullopt, std::nullopt);
    } catch (const OpenVPNError &e) {
        if (e.kind() == OpenVPNError::Kind::timeout)
            return handle(QStringLiteral("Profile Resd Timeout"), ErrorReportType::connectProfile());
    } catch (const VPNConnectError &e) {
        if (e.kind() == VPNConnectError::Kind::notFoundConnectInfo)
            return handle(QStringLiteral("Connect Info is null"), ErrorReportType::connectInfo());
    } catch (const CancellationError &) {
        return handle(std::nullopt, std::nullopt);
    } catch (const PlatformError &e) {
        if (e.is(VPNError::domain, VPNError::configurationReadWriteFailed))
            return Route { true, std::nullopt, std::nullopt };
    } catch (const std::exception &) {
        // every other error is reported with its code below
    }
    return handle(QStringLiteral("code:%1 %2").arg(errorCode(error)).arg(errorMessage(error)),
        ErrorReportType::vpnNEVPNErrorDomain());
}

} // namespace

QCoro::Task<void> ConnectVPN::dispatchError(Attempt &a, std::exception_ptr error)
{
    Route route = classify(error);
    if (route.abort)
        co_await abortAttempt(a, error);
    else
        co_await handleError(a, error, std::move(route.message), std::move(route.reportType));
}

QCoro::Task<void> ConnectVPN::handleError(
    Attempt &a, std::exception_ptr error, std::optional<QString> message, std::optional<ErrorReportType> reportType)
{
    log(describe(error));
    a.step.current = VPNStartState::done;
    bool cleanedUp = true;
    try {
        co_await m_vpnManager.stopAndRemove(a.isOpenVPN());
    } catch (const std::exception &e) {
        log(QString::fromUtf8(e.what()));
        cleanedUp = false;
    }
    if (cleanedUp && m_vpnManager.isNeedTerminated()) {
        try {
            co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
            m_vpnManager.setIsNeedTerminated(false);
        } catch (const std::exception &e) {
            log(QString::fromUtf8(e.what()));
            cleanedUp = false;
        }
    }
    if (cleanedUp && reportType) {
        co_await m_apiManager.requestErrorReport(reportType->typeName(), message.value_or(QString()), a.service,
            VPNType(a.type).apiName(), a.subID, APIVersion::v1);
    }
    postStatus(ConnectVPNStatus::disconnected, errorInfo(error));
    postComplete(false, QString());
}

QCoro::Task<void> ConnectVPN::abortAttempt(Attempt &a, std::exception_ptr error)
{
    if (m_vpnManager.isNeedTerminated()) {
        try {
            co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        } catch (const std::exception &e) {
            log(QString::fromUtf8(e.what()));
            a.abandoned = true;
            co_return;
        }
        m_vpnManager.setIsNeedTerminated(false);
    }
    postComplete(false, QString());
    try {
        co_await Clock::shared().sleep(std::chrono::milliseconds(200), a.token);
    } catch (const CancellationError &) {
        a.abandoned = true;
        co_return;
    }
    a.step.current = VPNStartState::done;
    postStatus(ConnectVPNStatus::disconnected, errorInfo(error));
}

} // namespace kx
