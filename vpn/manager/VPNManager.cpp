#include "vpn/manager/VPNManager.h"

#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/HostClient.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/ikev2/IKEv2Config.h"
#include "vpn/ikev2/PersonalVPNManager.h"
#include "vpn/types/VPNConnectError.h"
#include "vpn/types/VPNLog.h"
#include "vpn/types/VPNStopError.h"

#include <QDebug>
#include <QPointer>
#include <vector>

namespace kx {

namespace {
std::optional<QString> bundleIdentifier()
{
    const QString id = MainBundle::identifier();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// A failure the manager goes on past: its text, on the manager's own log channel.
void printError(const std::exception &e)
{
    qCWarning(lcVPNManager).noquote() << QString::fromUtf8(e.what());
}
} // namespace

VPNManager &VPNManager::shared()
{
    static VPNManager *instance = new VPNManager();
    return *instance;
}

VPNManager::VPNManager(QObject *parent)
    : QObject(parent)
{
    NotificationCenter::shared().observe(
        hostlink::kVPNStatusDidChangeNotification, this, [this](const Notification &notification) {
            if (const auto notice = hostlink::VPNStatusNotice::read(notification))
                onStatusNotice(*notice);
        });
}

void VPNManager::setCurrent(std::optional<CurrentVPN> current)
{
    if (current == m_current)
        return;
    m_current = std::move(current);
    emit currentChanged();
}

void VPNManager::setVpnStatus(VPNStatus status)
{
    if (status == m_vpnStatus)
        return;
    m_vpnStatus = status;
    emit vpnStatusChanged(status);
}

void VPNManager::updateCurrent(const std::function<void(CurrentVPN &)> &edit)
{
    if (!m_current)
        return;
    CurrentVPN updated = *m_current;
    edit(updated);
    setCurrent(updated);
}

void VPNManager::onStatusNotice(const hostlink::VPNStatusNotice &notice)
{
    if (!m_current || !m_current->type)
        return;
    const bool personal = notice.object == PersonalVPNManager::NotificationObject;
    if (personal != (*m_current->type == VPNType::ikev2))
        return;
    if (!personal && m_openVPN && m_openVPN->current() && m_openVPN->current()->identifier() != notice.object)
        return;
    setVpnStatus(notice.status);
    if (notice.status == VPNStatus::connected)
        updateCurrent([&](CurrentVPN &current) { current.startDate = notice.connectedDate; });
}

void VPNManager::configure(Configuration configuration)
{
    const bool ikev2AutoConnect = configuration.ikev2AutoConnect;
    const OpenVPNConfig openVPNConfig = std::move(configuration.openVPNConfig);
    const bool isDebugMode = configuration.isDebugMode;
    m_ikev2AutoConnect = ikev2AutoConnect;
    m_openVPNCofig = openVPNConfig;
    m_isDebugMode = isDebugMode;
    QMetaObject::invokeMethod(
        this,
        [this, openVPNConfig, ikev2AutoConnect, isDebugMode] {
            detach(this, refreshServices(openVPNConfig, ikev2AutoConnect, isDebugMode), "start-up refresh");
        },
        Qt::QueuedConnection);
}

void VPNManager::setCryptionKey(const QByteArray &key)
{
    if (m_openVPNCofig)
        m_openVPNCofig->cryptionKey = key;
}

QCoro::Task<void> VPNManager::refreshServices(OpenVPNConfig config, bool ikev2AutoConnect, bool isDebugMode)
{
    try {
        if (m_openVPN && m_ikev2VPN)
            co_return;
        if (!m_openVPN) {
            auto service = std::make_shared<OpenVPNService>(config);
            m_openVPN = service;
            bool profilesRead = true;
            try {
                co_await service->initilize(std::nullopt);
            } catch (const std::exception &e) {
                if (m_isDebugMode)
                    printError(e);
                // Without the host there is no personal VPN to ask about either; any other read failure
                // still lets the IKEv2 step look.
                const auto *platform = dynamic_cast<const PlatformError *>(&e);
                if (platform && platform->is(HostError::domain, HostError::notConnected))
                    co_return;
                profilesRead = false;
            }
            if (profilesRead) {
                const auto manager = service->current();
                if (!manager)
                    co_return;
                setVpnStatus(manager->connection().status());
                setCurrent(CurrentVPN { .type = VPNType::openVPN,
                    .subID = manager->profile().localizedDescription,
                    .startDate = manager->connection().connectedDate() });
            }
        }
        if (!m_ikev2VPN) {
            auto service = std::make_shared<IKEv2VPNService>(std::nullopt, ikev2AutoConnect, isDebugMode);
            m_ikev2VPN = service;
            const VPNStatus status = co_await service->getStatus();
            if (status == VPNStatus::invalid || status == VPNStatus::disconnected)
                co_return;
            setVpnStatus(status);
            setCurrent(CurrentVPN {
                .type = VPNType::ikev2, .subID = service->getProfileName(), .startDate = service->getConnectedDate() });
        }
    } catch (const std::exception &e) {
        // The start-up refresh is best effort: a failure leaves what it found so far.
        if (m_isDebugMode)
            printError(e);
    }
}

QCoro::Task<void> VPNManager::load(
    bool isOpenVPN, ConnectModel connectInfo, QString subID, std::optional<QByteArray> cryptionKey, CancelToken token)
{
    QPointer<VPNManager> self(this);
    if (isOpenVPN) {
        if (!m_openVPNCofig)
            throw VPNConnectError::notFoundConnectInfo();
        OpenVPNConfig config = *m_openVPNCofig;
        config.connectInfo = connectInfo;
        if (cryptionKey)
            config.cryptionKey = *cryptionKey;
        if (const auto id = bundleIdentifier())
            m_keychain.initialize(config.appName, QStringLiteral("group.") + *id, cryptionKey, config.isDebugMode());
        config.vpnName = subID;
        auto service = std::make_shared<OpenVPNService>(config);
        m_openVPN = service;
        co_await service->initilize(subID, token);
        // The save is not cut short by a cancel: only its answer names the profile, which a cancelled
        // attempt's stop and a quit meanwhile must take away again.
        co_await service->load(config);
        if (self && m_isQuitting) {
            const std::vector<VPNType::Value> order { VPNType::openVPN };
            co_await writeForQuit(order, service, nullptr, false);
        }
        co_return;
    }

    auto makeConfig = [&]() -> std::optional<IKEv2Config> {
        if (!bundleIdentifier())
            return std::nullopt;
        return makeIKEv2Config(connectInfo, subID);
    };
    auto service = std::make_shared<IKEv2VPNService>(makeConfig(), m_ikev2AutoConnect, m_isDebugMode);
    m_ikev2VPN = service;
    const auto config = makeConfig();
    if (!config)
        throw VPNConnectError::notFoundConnectInfo();
    // A cancel ends only the pause after the save, which then counts as failed: the profile may be saved.
    std::exception_ptr failure;
    try {
        co_await service->load(*config, token);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (self && m_isQuitting) {
        const std::vector<VPNType::Value> order { VPNType::ikev2 };
        co_await writeForQuit(order, nullptr, service->profile().manager(), true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> VPNManager::connect(bool isOpenVPN, CancelToken token)
{
    const VPNType type = isOpenVPN ? VPNType::openVPN : VPNType::ikev2;
    setCurrent(CurrentVPN { .type = type });
    if (isOpenVPN) {
        auto service = m_openVPN;
        if (!service)
            throw VPNConnectError::notFoundService(type);
        co_await service->start(token);
        co_await Clock::shared().sleep(std::chrono::seconds(3), token);
        updateCurrent([&](CurrentVPN &current) {
            current.subID = service->current() ? service->current()->profile().localizedDescription : std::nullopt;
            current.startDate = service->current() ? service->current()->connection().connectedDate() : std::nullopt;
        });
    } else {
        auto service = m_ikev2VPN;
        if (!service)
            throw VPNConnectError::notFoundService(type);
        co_await service->start(token);
        co_await Clock::shared().sleep(std::chrono::seconds(3), token);
        updateCurrent([&](CurrentVPN &current) {
            current.subID = service->getProfileName();
            current.startDate = service->getConnectedDate();
        });
    }
}

QCoro::Task<std::optional<OpenVPNMessageResponse>> VPNManager::openVPNMessage(
    OpenVPNMessageRequest request, CancelToken token)
{
    if (!m_current || m_current->type != VPNType::openVPN || !m_openVPN)
        co_return std::nullopt;
    auto service = m_openVPN;
    co_return co_await service->openVPNMessage(request, std::move(token));
}

QCoro::Task<std::optional<VPNStatus>> VPNManager::getStatus(bool isOpenVPN)
{
    if (isOpenVPN) {
        if (!m_openVPN || !m_openVPN->current())
            co_return std::nullopt;
        co_return m_openVPN->current()->connection().status();
    }
    co_return PersonalVPNManager::shared().status();
}

QCoro::Task<std::optional<QDateTime>> VPNManager::getConnectionDate()
{
    if (m_current && m_current->type) {
        std::optional<QDateTime> date;
        if (*m_current->type == VPNType::openVPN) {
            if (auto service = m_openVPN) {
                try {
                    date = co_await service->getConncetionTime();
                } catch (const std::exception &) {
                    date = std::nullopt; // no date known
                }
            }
        } else if (m_ikev2VPN) {
            date = m_ikev2VPN->getConnectedDate();
        }
        updateCurrent([&](CurrentVPN &current) { current.startDate = date; });
    }
    co_return m_current ? m_current->startDate : std::nullopt;
}

QCoro::Task<void> VPNManager::disableOnDemand(bool isOpenVPN)
{
    if (isOpenVPN) {
        if (auto service = m_openVPN)
            co_await service->disableProfile();
    } else if (auto service = m_ikev2VPN) {
        co_await service->disableProfile(false);
    }
}

QCoro::Task<void> VPNManager::disableOnDemandFirst(bool isOpenVPN, std::chrono::milliseconds pause)
{
    const bool onDemand = isOpenVPN ? !openVPNSaysNoAutoConnect() : m_ikev2AutoConnect;
    if (!onDemand)
        co_return;
    co_await disableOnDemand(isOpenVPN);
    co_await Clock::shared().sleep(pause);
}

void VPNManager::forgetStopped(const std::optional<CurrentVPN> &before)
{
    // A connect that started meanwhile set its own VPN (a new type or service); a status notice only
    // moves the date.
    const auto sameVPN = [](const std::optional<CurrentVPN> &a, const std::optional<CurrentVPN> &b) {
        return a.has_value() == b.has_value() && (!a || (a->type == b->type && a->subID == b->subID));
    };
    if (sameVPN(m_current, before))
        setCurrent(std::nullopt);
}

QCoro::Task<void> VPNManager::stopAndRemove(bool isOpenVPN)
{
    QPointer<VPNManager> self(this);
    const std::optional<CurrentVPN> before = m_current;
    co_await stopAndRemoveService(isOpenVPN);
    if (self)
        forgetStopped(before);
}

QCoro::Task<void> VPNManager::stopAndRemoveService(bool isOpenVPN)
{
    // A switch the host refuses (its policy no longer allows the profile, its disk is full) must not keep the
    // tunnel up: the stop is asked all the same. The stop's failure is the one raised; the switch's only when
    // the stop was taken.
    std::exception_ptr switchFailure;
    if (isOpenVPN) {
        auto service = m_openVPN;
        if (!service)
            co_return;
        try {
            co_await disableOnDemandFirst(true, std::chrono::seconds(1));
        } catch (const std::exception &) {
            switchFailure = std::current_exception();
        }
        co_await service->stopAndRemove();
        if (m_openVPN == service)
            m_openVPN.reset();
        m_keychain.deleteOpenVPNStatus();
    } else {
        auto service = m_ikev2VPN;
        if (!service)
            co_return;
        try {
            co_await disableOnDemandFirst(false, std::chrono::milliseconds(200));
        } catch (const std::exception &) {
            switchFailure = std::current_exception();
        }
        co_await service->stopAndRemove();
        if (m_ikev2VPN == service)
            m_ikev2VPN.reset();
    }
    if (switchFailure)
        std::rethrow_exception(switchFailure);
}

QCoro::Task<void> VPNManager::disconnect()
{
    // A second caller waits for the running disconnect, so that nothing it set up afterwards is torn down,
    // and learns its outcome: a stop that failed there failed for it too.
    if (m_isDisconnecting && m_disconnectRun) {
        auto run = m_disconnectRun;
        co_await run->done.wait();
        if (run->failure)
            throw VPNStopError(run->failure);
        co_return;
    }
    QPointer<VPNManager> self(this);
    m_isDisconnecting = true;
    auto run = std::make_shared<DisconnectRun>();
    m_disconnectRun = run;
    const std::optional<CurrentVPN> before = m_current;
    co_await disconnectPasses(run);
    if (self) {
        // The VPN in use stays while the host may still have it.
        if (!run->failure)
            forgetStopped(before);
        m_isDisconnecting = false;
    }
    run->done.open();
    if (run->failure)
        throw VPNStopError(run->failure);
}

QCoro::Task<void> VPNManager::disconnectPasses(std::shared_ptr<DisconnectRun> run)
{
    QPointer<VPNManager> self(this);
    for (VPNType::Value kind : VPNType::allCases()) {
        const bool isOpenVPN = kind == VPNType::openVPN;
        // Only the service this pass took down is dropped: one that a connect loaded meanwhile stays.
        const std::shared_ptr<void> before
            = isOpenVPN ? std::shared_ptr<void>(m_openVPN) : std::shared_ptr<void>(m_ikev2VPN);
        try {
            co_await stopAndRemoveService(isOpenVPN);
            co_await Clock::shared().sleep(std::chrono::milliseconds(200));
        } catch (const std::exception &e) {
            printError(e);
            if (!run->failure)
                run->failure = std::current_exception();
            if (!self)
                break;
            continue;
        }
        if (!self)
            break;
        if (isOpenVPN && m_openVPN == before)
            m_openVPN.reset();
        else if (!isOpenVPN && m_ikev2VPN == before)
            m_ikev2VPN.reset();
    }
}

QCoro::Task<void> VPNManager::stopForQuit(VPNType first)
{
    // From here on, a profile whose save is answered is stopped and removed at once (load()).
    m_isQuitting = true;
    // Only what is known now: nothing is asked of the host before the stops are written.
    const std::shared_ptr<IKEv2VPNService> personalService = m_ikev2VPN;
    PersonalVPNManager *personal
        = personalService ? personalService->profile().manager() : &PersonalVPNManager::shared();
    const std::vector<VPNType::Value> order { first, first == VPNType::openVPN ? VPNType::ikev2 : VPNType::openVPN };
    co_await writeForQuit(order, m_openVPN, personal, personalService != nullptr);
}

QCoro::Task<void> VPNManager::writeForQuit(std::vector<VPNType::Value> order,
    std::shared_ptr<OpenVPNService> tunnelService, PersonalVPNManager *personal, bool removePersonal)
{
    QPointer<VPNManager> self(this);
    std::shared_ptr<hostlink::TunnelProviderManager> tunnel = tunnelService ? tunnelService->current() : nullptr;
    if (tunnel && tunnel->identifier().isEmpty())
        tunnel.reset();
    // Each stop and its removal are written before any answer is awaited, in `order`, and handed to the
    // kernel: a host that is stopped finds them all in its socket when it resumes. The removal takes
    // on-demand with the profile, so nothing is left that the host would start again.
    std::vector<QCoro::Task<void>> tunnelWrites;
    std::vector<QCoro::Task<void>> personalWrites;
    std::vector<hostlink::HostClient *> clients;
    for (VPNType::Value kind : order) {
        if (kind == VPNType::ikev2 && personal) {
            personalWrites.push_back(personal->stopVPNTunnelAtOnce());
            if (removePersonal)
                personalWrites.push_back(personal->removeFromPreferencesAtOnce());
            clients.push_back(personal->client());
        } else if (kind == VPNType::openVPN && tunnel) {
            tunnelWrites.push_back(tunnel->connection().stopVPNTunnelAtOnce());
            tunnelWrites.push_back(tunnel->removeFromPreferencesAtOnce());
            clients.push_back(&tunnel->client());
        }
    }
    for (hostlink::HostClient *client : clients)
        if (client)
            client->flush(std::chrono::seconds(1));
    // As after any removal, the service goes: its list of profiles no longer holds, and a disconnect
    // meanwhile would work on the profile the host is removing.
    if (tunnel && m_openVPN == tunnelService)
        m_openVPN.reset();
    bool tunnelGone = true;
    for (const QCoro::Task<void> &write : tunnelWrites) {
        try {
            co_await write;
        } catch (const std::exception &e) {
            printError(e);
            tunnelGone = false;
        }
    }
    for (const QCoro::Task<void> &write : personalWrites) {
        try {
            co_await write;
        } catch (const std::exception &e) {
            printError(e);
        }
    }
    if (self && tunnel && tunnelGone)
        m_keychain.deleteOpenVPNStatus();
}

QCoro::Task<void> VPNManager::stopAll()
{
    std::exception_ptr lastFailure;
    try {
        if (!m_ikev2VPN)
            m_ikev2VPN = std::make_shared<IKEv2VPNService>(std::nullopt, m_ikev2AutoConnect, m_isDebugMode);
        auto service = m_ikev2VPN;
        if (m_ikev2AutoConnect) {
            co_await service->disableProfile(false);
            co_await Clock::shared().sleep(std::chrono::milliseconds(200));
        }
        co_await service->stopAndRemove();
        m_ikev2VPN.reset();
    } catch (const std::exception &e) {
        if (m_isDebugMode)
            printError(e);
        lastFailure = std::current_exception();
    }
    co_await Clock::shared().sleep(std::chrono::seconds(1));

    try {
        if (!m_openVPN)
            m_openVPN = std::make_shared<OpenVPNService>(m_openVPNCofig);
        auto service = m_openVPN;
        co_await service->initilize(std::nullopt);
        if (!openVPNSaysNoAutoConnect()) {
            co_await service->disableProfile();
            co_await Clock::shared().sleep(std::chrono::milliseconds(200));
        }
        co_await service->stopAndRemove();
        m_keychain.deleteOpenVPNStatus();
    } catch (const std::exception &e) {
        if (m_isDebugMode)
            printError(e);
        lastFailure = std::current_exception();
    }
    co_await Clock::shared().sleep(std::chrono::seconds(1));

    m_openVPN.reset();
    setCurrent(std::nullopt);
    if (lastFailure)
        std::rethrow_exception(lastFailure);
}

QCoro::Task<void> VPNManager::stop(bool isOpenVPN)
{
    QPointer<VPNManager> self(this);
    const std::optional<CurrentVPN> before = m_current;
    if (isOpenVPN) {
        if (auto service = m_openVPN) {
            co_await disableOnDemandFirst(true, std::chrono::milliseconds(200));
            co_await service->stop();
            if (!self)
                co_return;
            m_openVPN.reset();
            m_keychain.deleteOpenVPNStatus();
        }
    } else if (auto service = m_ikev2VPN) {
        co_await disableOnDemandFirst(false, std::chrono::milliseconds(200));
        co_await service->stop();
        if (!self)
            co_return;
        m_ikev2VPN.reset();
    }
    forgetStopped(before);
}

QCoro::Task<void> VPNManager::remove(bool isOpenVPN)
{
    if (isOpenVPN) {
        if (auto service = m_openVPN)
            co_await service->remove();
    } else if (auto service = m_ikev2VPN) {
        co_await service->remove();
    }
}

QCoro::Task<void> VPNManager::waitDisconnected(bool isOpenVPN)
{
    if (isOpenVPN) {
        if (auto service = m_openVPN)
            co_await service->waitDisconnected();
    } else if (auto service = m_ikev2VPN) {
        co_await service->waitDisconnected();
    }
}

void VPNManager::installSystemExtension()
{
    submitSystemExtensionRequest("[Systemextension] Install %s", SystemExtensionRequestKind::activation);
}

void VPNManager::uninstallSystemExtension()
{
    submitSystemExtensionRequest("[Systemextension] Uninstall %s", SystemExtensionRequestKind::deactivation);
}

void VPNManager::submitSystemExtensionRequest(const char *format, SystemExtensionRequestKind kind)
{
    const auto bundle = bundleIdentifier();
    if (!bundle)
        return;
    const QString identifier = *bundle + QStringLiteral(".systemextension");
    qCCritical(lcVPNManager).noquote() << QString::asprintf(format, qUtf8Printable(identifier));
    // Submitted, not awaited: the answer comes back through the two handlers below, and only after this
    // returns, also when the host refuses at once (it is not running).
    QMetaObject::invokeMethod(
        this,
        [this, identifier, kind] {
            detach(this, runSystemExtensionRequest(identifier, kind), "system extension request");
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> VPNManager::runSystemExtensionRequest(QString identifier, SystemExtensionRequestKind kind)
{
    // The host neither installs nor removes providers (its registry is set up by the install step), so
    // both kinds of request come down to asking whether the extension is registered and runnable.
    Q_UNUSED(kind);
    QPointer<VPNManager> self(this);
    hostlink::HostClient *client = m_hostClient ? m_hostClient : &hostlink::HostClient::shared();
    QString failure;
    try {
        const hostlink::ProviderStatus status = co_await client->providerStatus(identifier);
        if (!status.runnable)
            failure = status.reason.isEmpty() ? QStringLiteral("provider not runnable: ") + identifier : status.reason;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        systemExtensionRequestDidFinish();
    else
        systemExtensionRequestDidFail(failure);
}

void VPNManager::systemExtensionRequestDidFinish()
{
    setLaunchSysexLater(true);
    qCCritical(lcVPNManager, "[Systemextension] System extension installed");
}

void VPNManager::systemExtensionRequestDidFail(const QString &error)
{
    setLaunchSysexLater(false);
    qCCritical(lcVPNManager).noquote() << QStringLiteral("[Systemextension] ") + error;
}

void VPNManager::setLaunchSysexLater(bool on)
{
    // The answer goes on with its log line at once; the flag follows in a step of its own.
    QMetaObject::invokeMethod(
        this, [this, on] { m_isLaunchSysex = on; }, Qt::QueuedConnection);
}

} // namespace kx
