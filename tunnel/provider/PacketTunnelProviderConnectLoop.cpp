// The connect loop of PacketTunnelProvider: from a sub-ID to a started
// OpenVPN connection through the web API.

#include "api/base/APIClientError.h"
#include "api/client/URLSession.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/Clock.h"
#include "platform/async/ErrorText.h"
#include "tunnel/device/DeviceID.h"
#include "tunnel/message/OpenVPNConnectError.h"
#include "tunnel/provider/PacketTunnelProvider.h"

namespace kx {

namespace {

const QString kVPNName = QStringLiteral("ovpn");

bool isUnauthorized(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &e) {
        return e.errorCase() == APIClientError::Case::unauthorized;
    } catch (...) {
        // Any other error is not the unauthorized case; the caller handles it.
        return false;
    }
}

} // namespace

// With no config, initialize gets an empty base URL, the iOS platform and debug off. A missing
// refresh token is passed as an empty string.
void PacketTunnelProvider::initializeAPI()
{
    const std::optional<QString> refreshToken = keychain.getRefreshToken();
    m_apiManager.initialize(config ? config->baseURL : QString(), std::nullopt, refreshToken.value_or(QString()),
        URLSession::shared(), config ? config->os : OSPlatform::iOS, config && config->isDebugMode, keychain);
}

// Precondition: config holds a value, since it is dereferenced unchecked. While `task` is set, a
// second call returns at once without starting another loop.
QCoro::Task<void> PacketTunnelProvider::startConnectLoop()
{
    if (task)
        co_return;
    // The loop runs on a copy, so changes to config after this point do not reach a running loop.
    const ProviderConfig current = *config;
    const CancelToken token = CancelToken::make();
    // Storing the token in `task` is what makes the guard above and cancelTask see this run.
    task = token;
    co_await runLoop(current, token);
}

// Each pass runs the current state of `step` through runConnectStep, and `step` picks the next
// state from nextStep(success). The loop ends in one of three ways: the state reaches done, a step
// returns ended, or a step throws, which leads to one failurePath call and no retry.
QCoro::Task<void> PacketTunnelProvider::runLoop(ProviderConfig config, CancelToken token)
{
    // This copy is taken before any await. After an await the provider may be destroyed, and
    // `alive` is the only thing still safe to read.
    const Alive alive = m_alive;
    std::optional<ServiceModel> lastService;
    step.beginRun();
    while (step.getCurrent() != OpenVPNConnectState::done) {
        // Cancellation is checked only between passes, never in the middle of a step.
        if (token.isCancelled()) {
            cancelTask();
            endProcess(0);
            co_return;
        }
        // Status is published before each step, so queries see the state about to run and its
        // reset count.
        status = OpenVPNMessageResponse::connecting(step.getCurrent(), step.countReset());
        std::exception_ptr failure;
        try {
            const PassOutcome outcome = co_await runConnectStep(config, token, lastService);
            // ended means the step stopped the provider itself (the fail state) or the provider is
            // gone. Either way the loop must not touch it again.
            if (!*alive || outcome == PassOutcome::ended)
                co_return;
            continue;
        } catch (...) {
            // Every failure of a step, whatever its type, takes the failure path below.
            failure = std::current_exception();
        }
        if (!*alive)
            co_return; // a cancellation from the destructor, or an answer that came too late
        co_await failurePath(failure, lastService);
        co_return;
    }
    // Runs only when the state reaches done, so the last published status is the done state.
    status = OpenVPNMessageResponse::connecting(step.getCurrent(), step.countReset());
}

// Handles one state per call. Each case reports success or failure through step.nextStep. A
// missing device ID counts as failure without any request being sent.
QCoro::Task<PacketTunnelProvider::PassOutcome> PacketTunnelProvider::runConnectStep(
    const ProviderConfig &config, CancelToken token, std::optional<ServiceModel> &lastService)
{
    // Every await below may outlive the provider: check `alive` before touching it again.
    const Alive alive = m_alive;
    switch (step.getCurrent()) {
    case OpenVPNConnectState::restart: {
        log(QStringLiteral("🟣 restart"));
        const auto deviceID = getDeviceID();
        if (!deviceID) {
            step.nextStep(false);
            break;
        }
        const bool restart = co_await m_apiManager.requestRestart(config.subID, *deviceID, APIVersion::v1);
        if (!*alive)
            co_return PassOutcome::ended;
        step.nextStep(restart);
        break;
    }
    case OpenVPNConnectState::service: {
        log(QStringLiteral("🟣 service"));
        const ServiceModel service = co_await m_apiManager.requestVPNDetail(config.subID, APIVersion::v2);
        if (!*alive)
            co_return PassOutcome::ended;
        // Kept so that failurePath can report termination with this service's subID if a later
        // step throws.
        lastService = service;
        log(QStringLiteral("🟣 public IP: ") + service.publicIP);
        // Only a dynamic VPN marks the session as one that must be reported terminated. Reset,
        // fail and failurePath each do that report once and clear the flag.
        isNeedTerminated = service.serviceType == VPNServiceType::dynamicVPN;
        // A service that has ended counts as a failed step.
        step.nextStep(!service.isEndService);
        break;
    }
    case OpenVPNConnectState::terminate: {
        const auto deviceID = getDeviceID();
        if (!deviceID) {
            step.nextStep(false);
            break;
        }
        log(QStringLiteral("🟣 terminate ") + QString::number(step.countReset()));
        log(QStringLiteral("🟣 deviceID: ") + *deviceID);
        const auto answer = co_await m_apiManager.requestTerminateRequest(config.subID, *deviceID, APIVersion::v2);
        if (!*alive)
            co_return PassOutcome::ended;
        if (answer.status) {
            step.nextStep(true);
        } else {
            // Code and message are joined without a separator: code "E1" and message "x" give
            // "E1x".
            step.errorMessage(answer.data.code + answer.data.message);
            step.nextStep(false);
        }
        break;
    }
    case OpenVPNConnectState::info: {
        log(QStringLiteral("🟣 info"));
        const auto answer
            = co_await m_apiManager.requestConnectInfo(kVPNName, config.subID, std::nullopt, APIVersion::v2);
        if (!*alive)
            co_return PassOutcome::ended;
        log(QStringLiteral("🟣 info: accessID ") + answer.data.accessID);
        // connectInfo is stored even when status is false. The connect step only checks that it
        // exists.
        connectInfo = answer.data;
        step.nextStep(answer.status);
        break;
    }
    case OpenVPNConnectState::reset:
        log(QStringLiteral("🟣 reset"));
        if (isNeedTerminated) {
            co_await m_apiManager.requestTerminated(config.subID, APIVersion::v2);
            if (!*alive)
                co_return PassOutcome::ended;
            // The flag is cleared only after the report succeeds. A throwing report leaves it set
            // for failurePath, which reports again.
            isNeedTerminated = false;
        }
        co_await Clock::shared().sleep(std::chrono::seconds(5), token);
        if (!*alive)
            co_return PassOutcome::ended;
        step.nextStep(true);
        break;
    case OpenVPNConnectState::connect:
        log(QStringLiteral("🟣 connect"));
        // Reaching connect without a stored connectInfo throws, which sends the run down
        // failurePath.
        if (!connectInfo)
            throw OpenVPNConnectError(OpenVPNConnectError::Kind::notFoundConnectInfo);
        // The state is not advanced here. The pass returns next, and the loop reads whatever state
        // `step` holds afterward.
        co_await connectAttempt(*connectInfo);
        if (!*alive)
            co_return PassOutcome::ended;
        break;
    case OpenVPNConnectState::fail:
        log(QStringLiteral("🟣 fail"));
        if (isNeedTerminated) {
            // Only std::exception is caught. Any other exception type escapes to runLoop's catch
            // and then to failurePath.
            try {
                co_await m_apiManager.requestTerminated(config.subID, APIVersion::v2);
            } catch (const std::exception &) {
                // The session report is best effort; the complete stop follows regardless.
            }
            if (!*alive)
                co_return PassOutcome::ended;
            isNeedTerminated = false;
        }
        // Returning ended makes runLoop stop without calling failurePath, so completeStop is not
        // followed by endProcess.
        completeStop();
        cancelTask();
        co_return PassOutcome::ended;
    case OpenVPNConnectState::done:
        break;
    }
    co_return PassOutcome::next;
}

// An unauthorized error gets a complete stop with no termination report and no endProcess. Every
// other error is logged, the termination is reported if needed, and then the step machine stops
// and the process ends.
QCoro::Task<void> PacketTunnelProvider::failurePath(std::exception_ptr error, std::optional<ServiceModel> lastService)
{
    if (isUnauthorized(error)) {
        completeStop();
        cancelTask();
        co_return;
    }
    log(QStringLiteral("🟣") + describeError(error) + QStringLiteral("🟣"));
    // Both conditions are needed: lastService supplies the subID, and the flag says a report is
    // due. Example: the service step marks a dynamic VPN, then the info step throws, so
    // termination is reported for that service's subID.
    if (lastService && isNeedTerminated) {
        const Alive alive = m_alive;
        try {
            co_await m_apiManager.requestTerminated(lastService->subID, APIVersion::v2);
        } catch (const std::exception &) {
            // The session report is best effort; the process ends regardless.
        }
        if (!*alive)
            co_return;
        isNeedTerminated = false;
    }
    step.stop();
    endProcess(0);
}

} // namespace kx
