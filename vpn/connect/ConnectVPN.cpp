#include "vpn/connect/ConnectVPN.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/async/ErrorText.h"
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
#include "vpn/types/VPNLog.h"
#include "vpn/types/VPNStopError.h"

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>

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
        return describeError(error);
    }
}

QVariantMap errorInfo(std::exception_ptr error)
{
    return { { ConnectionNotification::errorKey,
        QVariant::fromValue(ConnectFailure { .error = error, .description = describeError(error) }) } };
}

void postListReset()
{
    NotificationCenter::shared().post(ConnectionNotification::listReset);
}

} // namespace

// Unwinds an attempt that was replaced or whose owner is gone. Deliberately not a std::exception, so that
// no handler of the attempt's own errors can catch it.
struct ConnectAttemptGone { };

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
    bool replaced = false; // a newer attempt of the same owner took over
    bool detached = false; // the owner was destroyed
    bool silenced = false; // the owner ended it without a word
    bool cancelled = false; // the user cancelled it: over for them, its stop may still run
    std::shared_ptr<ConnectWebApi> apiKeepAlive; // the owner's own web-API adapter, when it has one

    bool isOpenVPN() const { return type == VPNType::openVPN; }
};

ConnectVPN::ConnectVPN(QObject *parent)
    : QObject(parent)
    , m_ownedApi(std::make_shared<APIConnectWebApi>(APIManager::shared()))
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
    // Cut every attempt loose before anything can resume it, and cancel them from the event loop, not from
    // here: a cancelled sleep resumes its attempt at once, and no attempt code may run inside the destructor.
    std::vector<CancelToken> tokens;
    for (const auto &a : m_attempts) {
        a->detached = true;
        tokens.push_back(a->token);
    }
    if (!tokens.empty()) {
        QTimer::singleShot(0, [tokens] {
            for (const CancelToken &token : tokens)
                token.cancel();
        });
    }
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
    std::erase_if(m_attempts, [](const auto &a) { return a->finished; });
    auto attempt = std::make_shared<Attempt>();
    attempt->type = type;
    attempt->subID = std::move(subID);
    attempt->service = std::move(service);
    attempt->cryptionKey = std::move(cryptionKey);
    attempt->apiKeepAlive = m_ownedApi;
    // The new attempt is current before the old one is cancelled, so the old one, which a cancelled sleep
    // resumes at once, already finds itself replaced.
    const std::shared_ptr<Attempt> previous = std::exchange(m_attempt, attempt);
    m_attempts.push_back(attempt);
    if (previous) {
        previous->replaced = true;
        previous->token.cancel();
    }
    // The attempt starts at its first suspension point; connect() returns before anything is posted.
    QMetaObject::invokeMethod(
        this, [this, attempt] { detach(this, runConnectTask(attempt), "connect attempt"); }, Qt::QueuedConnection);
    emit runningChanged();
}

void ConnectVPN::cancel()
{
    if (!m_attempt || m_attempt->finished || m_attempt->cancelled)
        return;
    // Over for the user at once: the stop that follows (against a host that may not answer) keeps nothing
    // from the next start, which replaces it.
    m_attempt->cancelled = true;
    m_attempt->token.cancel();
    emit runningChanged();
}

void ConnectVPN::abandon()
{
    if (!m_attempt || m_attempt->finished)
        return;
    // Marked first: the cancelled wait resumes the attempt at once, and it must find itself ended.
    m_attempt->silenced = true;
    m_attempt->token.cancel();
    // Over for the user now, as after a cancel, though its save's answer may still be waited for.
    emit runningChanged();
}

void ConnectVPN::ensureCurrent(const Attempt &a)
{
    if (a.replaced || a.detached || a.silenced)
        throw ConnectAttemptGone();
}

bool ConnectVPN::isRunning() const
{
    return std::any_of(m_attempts.begin(), m_attempts.end(),
        [](const auto &a) { return !a->finished && !a->cancelled && !a->silenced; });
}

bool ConnectVPN::hasUnfinished() const
{
    return std::any_of(m_attempts.begin(), m_attempts.end(), [](const auto &a) { return !a->finished; });
}

std::optional<VPNType> ConnectVPN::unfinishedType() const
{
    for (auto it = m_attempts.rbegin(); it != m_attempts.rend(); ++it)
        if (!(*it)->finished)
            return (*it)->type;
    return std::nullopt;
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
        qCCritical(lcConnectVPN).noquote() << "[Log]" << text;
}

QCoro::Task<void> ConnectVPN::runConnectTask(std::shared_ptr<Attempt> attempt)
{
    Attempt &a = *attempt;
    a.step.current = VPNStartState::none;
    a.step.failur = VPNStartFailState::none;
    a.step.countFailur = 0;
    a.step.countReset = 0;

    // An attempt that a newer one replaced, or whose owner is gone, unwinds from wherever it waited
    // (ConnectAttemptGone): its failures and notices are no longer the user's, and `this` may be freed.
    try {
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
            ensureCurrent(a);
            if (error)
                co_await dispatchError(a, error);
            // A cancel that came while a step ended without its error still stops what the attempt set up
            // (a written profile, a tunnel on its way), on-demand first: nothing is left that the host
            // would start again. The attempt said what it had to already.
            else if (a.token.isCancelled() && a.step.current != VPNStartState::done)
                co_await stopAfterCancel(a);
            // A failure that could not be handled ends the attempt instead of running the failing state again.
            if (endNow || a.abandoned || a.token.isCancelled())
                break;
        }
    } catch (const ConnectAttemptGone &) { }
    a.finished = true;
    // A detached attempt's owner is gone.
    if (!a.detached)
        emit runningChanged();
}

QCoro::Task<bool> ConnectVPN::runState(Attempt &a)
{
    switch (a.step.current) {
    case VPNStartState::none:
        postStatus(ConnectVPNStatus::connecting);
        co_await m_vpnManager.disconnect();
        ensureCurrent(a);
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
        co_await m_vpnManager.load(a.isOpenVPN(), *a.connectInfo, a.subID, a.cryptionKey, a.token);
        ensureCurrent(a);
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
    const auto answer = co_await m_apiManager.requestTerminateRequest(a.subID, deviceID, APIVersion::v2, a.token);
    ensureCurrent(a);
    if (answer.status) {
        a.step.nextStep(true);
    } else {
        a.step.failurMessage = answer.data.code + answer.data.message;
        a.step.nextStep(false);
    }
}

QCoro::Task<void> ConnectVPN::runInfoStep(Attempt &a)
{
    const auto answer = co_await m_apiManager.requestConnectInfo(
        VPNType(a.type).apiName(), a.subID, std::nullopt, APIVersion::v2, a.token);
    ensureCurrent(a);
    m_vpnManager.setIsNeedTerminated(a.service.serviceType == VPNServiceType::dynamicVPN);
    a.connectInfo = answer.data;
    a.service.publicIP = answer.data.publicIP;
    a.step.nextStep(answer.status);
}

QCoro::Task<void> ConnectVPN::runConnectStep(Attempt &a)
{
    if (!a.isOpenVPN()) {
        co_await m_vpnManager.connect(false, a.token);
        ensureCurrent(a);
        const auto status = co_await m_vpnManager.getStatus(false);
        ensureCurrent(a);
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
        ensureCurrent(a);
        for (int n = 1; n <= maxPolls; ++n) {
            log(QStringLiteral("🔵 connecting: %1").arg(n));
            co_await Clock::shared().sleep(std::chrono::seconds(1), a.token);
            ensureCurrent(a);
            const auto reply = co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::status, a.token);
            ensureCurrent(a);
            log(describe(reply));
            const Verdict verdict = judge(reply);
            if (verdict == Verdict::failed) {
                a.step.nextStep(false);
                co_return;
            }
            if (verdict == Verdict::checkTunnel) {
                const auto tunnel = co_await m_vpnManager.getStatus(true);
                ensureCurrent(a);
                if (tunnel == VPNStatus::connected) {
                    co_await completeConnect(a);
                    co_return;
                }
            }
        }
    } catch (const std::exception &) {
        error = std::current_exception();
    }

    // The tunnel of a replaced attempt belongs to the attempt that replaced it, which judges it.
    ensureCurrent(a);
    if (error)
        log(QStringLiteral("🔵 ") + describeError(error));
    const auto status = co_await m_vpnManager.getStatus(true);
    ensureCurrent(a);
    if (status == VPNStatus::connected) {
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
    QString publicIP;
    if (a.isOpenVPN()) {
        std::optional<OpenVPNMessageResponse> reply;
        std::exception_ptr error;
        try {
            reply = co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::connectInfo, a.token);
        } catch (const std::exception &) {
            error = std::current_exception();
        }
        ensureCurrent(a);
        if (error)
            log(QStringLiteral("🔵 ") + describeError(error));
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
    if (a.isOpenVPN()) {
        co_await m_vpnManager.openVPNMessage(OpenVPNMessageRequest::kill, a.token);
        ensureCurrent(a);
    }
    const bool needTerminated = m_vpnManager.isNeedTerminated();
    co_await m_vpnManager.disconnect();
    ensureCurrent(a);
    if (needTerminated) {
        co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        ensureCurrent(a);
    }
    a.step.nextStep(true);
}

QCoro::Task<void> ConnectVPN::stopAfterCancel(Attempt &a)
{
    a.step.current = VPNStartState::done;
    std::exception_ptr stopError;
    try {
        co_await m_vpnManager.stopAndRemove(a.isOpenVPN());
    } catch (const std::exception &) {
        stopError = std::current_exception();
    }
    // Checked before the log, which reads this object: it may have gone while the stop waited.
    ensureCurrent(a);
    if (stopError)
        log(describeError(stopError));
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
    ensureCurrent(a);
    if (m_vpnManager.isNeedTerminated()) {
        co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        ensureCurrent(a);
        m_vpnManager.setIsNeedTerminated(false);
    }
    postStatus(ConnectVPNStatus::disconnected, { { ConnectionNotification::failurKey, failur.rawValue() } });
    co_await m_vpnManager.stopAndRemove(a.isOpenVPN());
    ensureCurrent(a);
    a.step.current = VPNStartState::done;
}

namespace {

struct Route {
    bool abort = false;
    std::optional<QString> message {};
    std::optional<ErrorReportType> reportType {};
};

Route classify(std::exception_ptr error)
{
    const auto handle = [](std::optional<QString> message, std::optional<ErrorReportType> type) {
        return Route { .abort = false, .message = std::move(message), .reportType = std::move(type) };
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
            return Route { .abort = true };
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
            return Route { .abort = true };
    } catch (const std::exception &) {
        // every other error is reported with its code below
    }
    return handle(QStringLiteral("code:%1 %2").arg(errorCode(error)).arg(errorMessage(error)),
        ErrorReportType::vpnNEVPNErrorDomain());
}

} // namespace

QCoro::Task<void> ConnectVPN::dispatchError(Attempt &a, std::exception_ptr error)
{
    // A stop of what was there that failed is handled, and reported, as the host's own error.
    error = VPNStopError::unwrap(error);
    Route route = classify(error);
    if (route.abort)
        co_await abortAttempt(a, error);
    else
        co_await handleError(a, error, std::move(route.message), std::move(route.reportType));
}

QCoro::Task<void> ConnectVPN::handleError(
    Attempt &a, std::exception_ptr error, std::optional<QString> message, std::optional<ErrorReportType> reportType)
{
    log(describeError(error));
    a.step.current = VPNStartState::done;
    std::exception_ptr cleanupError;
    try {
        co_await m_vpnManager.stopAndRemove(a.isOpenVPN());
    } catch (const std::exception &) {
        cleanupError = std::current_exception();
    }
    ensureCurrent(a);
    if (!cleanupError && m_vpnManager.isNeedTerminated()) {
        try {
            co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        } catch (const std::exception &) {
            cleanupError = std::current_exception();
        }
        ensureCurrent(a);
        if (!cleanupError)
            m_vpnManager.setIsNeedTerminated(false);
    }
    if (cleanupError)
        log(describeError(cleanupError));
    if (!cleanupError && reportType) {
        co_await m_apiManager.requestErrorReport(reportType->typeName(), message.value_or(QString()), a.service,
            VPNType(a.type).apiName(), a.subID, APIVersion::v1);
        ensureCurrent(a);
    }
    postStatus(ConnectVPNStatus::disconnected, errorInfo(error));
    postComplete(false, QString());
}

QCoro::Task<void> ConnectVPN::abortAttempt(Attempt &a, std::exception_ptr error)
{
    if (m_vpnManager.isNeedTerminated()) {
        std::exception_ptr terminateError;
        try {
            co_await m_apiManager.requestTerminated(a.subID, APIVersion::v2);
        } catch (const std::exception &) {
            terminateError = std::current_exception();
        }
        ensureCurrent(a);
        if (terminateError) {
            // The session could not be ended at the web API; the attempt still ends, and says so, like any
            // other failure (the flag stays set for the next attempt).
            log(describeError(terminateError));
            postComplete(false, QString());
            a.step.current = VPNStartState::done;
            postStatus(ConnectVPNStatus::disconnected, errorInfo(error));
            co_return;
        }
        m_vpnManager.setIsNeedTerminated(false);
    }
    postComplete(false, QString());
    bool interrupted = false;
    try {
        co_await Clock::shared().sleep(std::chrono::milliseconds(200), a.token);
    } catch (const CancellationError &) {
        interrupted = true;
    }
    ensureCurrent(a);
    if (interrupted) {
        a.abandoned = true;
        co_return;
    }
    a.step.current = VPNStartState::done;
    postStatus(ConnectVPNStatus::disconnected, errorInfo(error));
}

} // namespace kx
