#include "vpn/ikev2/IKEv2VPNService.h"

#include "platform/async/Clock.h"
#include "platform/keychain/KeychainWorker.h"
#include "vpn/ikev2/IKEv2Error.h"

#include <QDebug>

namespace kx {

namespace {

constexpr int DisconnectChecks = 5;
constexpr auto CheckInterval = std::chrono::seconds(1);
constexpr auto SettleAfterSave = std::chrono::seconds(1);
constexpr auto PauseAfterStop = std::chrono::seconds(1);

bool isDown(VPNStatus status)
{
    return status == VPNStatus::invalid || status == VPNStatus::disconnected;
}

} // namespace

IKEv2VPNService::IKEv2VPNService(std::optional<IKEv2Config> config, bool isAutoConnect, bool isDebugMode,
    PersonalVPNManager *manager, keychain::Keychain &keychain)
    : m_certManager(isDebugMode, keychain)
    , m_config(std::move(config))
    , m_isAutoConnect(isAutoConnect)
    , m_isDebugMode(isDebugMode)
    , m_profile(manager)
{
    // The keychain items are not written here: the keychain is only ever used off the event loop and
    // awaited, and a constructor can do neither. load() writes the same items before anything reads them.
}

std::optional<QByteArray> IKEv2VPNService::referenceFor(Certificate &certificates, const IKEv2Config &c)
{
    // A refused query (a missing item included) ends the operation with keychainGetPassword.
    auto reference = certificates.getPasswordReference(c.bundleID, c.subID);
    if (!reference) {
        certificates.setPassword(c.bundleID, c.subID, c.accessPW);
        reference = certificates.getPasswordReference(c.bundleID, c.subID);
    }
    return reference;
}

std::optional<QByteArray> IKEv2VPNService::passwordReference(const IKEv2Config &config)
{
    return referenceFor(m_certManager, config);
}

QCoro::Task<void> IKEv2VPNService::waitDisconnected(CancelToken token)
{
    PersonalVPNManager *manager = m_profile.manager();
    if (isDown(manager->status()))
        co_return;
    co_await manager->stopVPNTunnel();
    for (int check = 0; check < DisconnectChecks; ++check) {
        co_await Clock::shared().sleep(CheckInterval, token);
        token.check();
        if (isDown(manager->status()))
            co_return;
    }
    throw IKEv2Error::timeout();
}

QCoro::Task<void> IKEv2VPNService::load(IKEv2Config config, CancelToken token)
{
    // The keychain work runs off the event loop, bounded by the worker's time-out. The job is a named
    // local, not a temporary of the co_await expression (GCC 12 frees such temporaries' captures early).
    std::function<std::optional<QByteArray>()> install = [certificates = m_certManager, config]() mutable {
        certificates.installCertificate(config);
        return referenceFor(certificates, config);
    };
    const auto reference = co_await keychain::KeychainWorker::shared().run(std::move(install));
    if (!reference)
        throw IKEv2Error::constraints(IKEv2Step::load, QStringLiteral("[IKEv2] Password is empty"));
    co_await saveProfile(config, *reference, token);
}

QCoro::Task<void> IKEv2VPNService::saveProfile(IKEv2Config config, QByteArray passwordReference, CancelToken token)
{
    co_await m_profile.load();
    // The connection names the CA the server's certificate must chain to: the
    // one installed for this sub-ID.
    std::function<std::optional<QByteArray>()> findAuthority
        = [certificates = m_certManager, label = config.subID]() mutable -> std::optional<QByteArray> {
        if (auto certificate = certificates.getCertificate(label))
            return certificate->pem();
        return std::nullopt;
    };
    const std::optional<QByteArray> authority
        = co_await keychain::KeychainWorker::shared().run(std::move(findAuthority));
    bool saved = false;
    try {
        co_await m_profile.add(
            config.serverIP, config.accessID, passwordReference, config.vpnName, m_isAutoConnect, authority);
        co_await Clock::shared().sleep(SettleAfterSave, token);
        token.check();
        saved = true;
    } catch (const PlatformError &) {
        // Reported as the save failure below; the host's error is not passed on.
    } catch (const CancellationError &) {
        // A cancelled pause counts as a failed save.
    }
    if (!saved)
        throw IKEv2Error::failSaveProfile(QStringLiteral("[IKEv2] Failed save preferences"));
}

QCoro::Task<void> IKEv2VPNService::remove(CancelToken token)
{
    co_await m_profile.load();
    co_await waitDisconnected(token);
    co_await m_profile.manager()->removeFromPreferences();
}

QCoro::Task<void> IKEv2VPNService::start(CancelToken token)
{
    co_await m_profile.manager()->startVPNTunnel(std::move(token));
}

QCoro::Task<void> IKEv2VPNService::stop()
{
    co_await m_profile.manager()->stopVPNTunnel();
}

QCoro::Task<void> IKEv2VPNService::stopAndRemove(CancelToken token)
{
    co_await stop();
    co_await Clock::shared().sleep(PauseAfterStop, token);
    token.check();
    co_await m_profile.load();
    co_await waitDisconnected(token);
    m_profile.remove();
}

QCoro::Task<void> IKEv2VPNService::disableProfile(bool waitDisconnected, CancelToken token)
{
    if (waitDisconnected) {
        co_await m_profile.load();
        co_await this->waitDisconnected(token);
    }
    co_await m_profile.disable();
}

std::optional<QDateTime> IKEv2VPNService::getConnectedDate() const
{
    return m_profile.manager()->connectedDate();
}

QCoro::Task<VPNStatus> IKEv2VPNService::getStatus()
{
    co_await m_profile.load();
    co_return m_profile.manager()->status();
}

std::optional<QString> IKEv2VPNService::getProfileName() const
{
    return m_profile.manager()->profile().localizedDescription;
}

} // namespace kx
