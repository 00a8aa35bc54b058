/*
 * Keeps the application's personal VPN configuration and connection state in step with the tunnel
 * host, through the host client. A load fills the profile, its damage report and the connection.
 * Status pushes and a lost link go through applyConnection, which signals and posts a notification
 * only on a change. A save needs a load first in this run, and a start reads the password from the
 * keychain on the worker before sending it to the host. Coroutines that update state after
 * awaiting the host first check, through a QPointer, that the manager still exists.
 */
#include "vpn/ikev2/PersonalVPNManager.h"

#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"
#include "platform/keychain/KeychainWorker.h"
#include "vpn/types/VPNLog.h"

#include <QDebug>

namespace kx {

namespace {

PlatformError notConnected()
{
    return PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("tunnel host client gone"));
}

} // namespace

PersonalVPNManager &PersonalVPNManager::shared()
{
    // Allocated on first use and never deleted, so the returned reference stays valid to the end
    // of the process.
    static auto *manager = new PersonalVPNManager(hostlink::HostClient::shared());
    return *manager;
}

PersonalVPNManager::PersonalVPNManager(hostlink::HostClient &client, keychain::Keychain &keychain, QObject *parent)
    : QObject(parent)
    , m_client(&client)
    , m_keychain(keychain)
{
    connect(&client, &hostlink::HostClient::eventReceived, this, &PersonalVPNManager::onEvent);
    // Without the host nothing is known of the personal VPN: the status is invalid until a reload.
    connect(&client, &hostlink::HostClient::linkLost, this, [this] {
        // Clearing m_loaded forces a new load before any save, so a profile read before the link
        // dropped is not written back.
        m_loaded = false;
        applyConnection(QJsonObject());
    });
}

hostlink::HostClient *PersonalVPNManager::client() const
{
    return m_client;
}

void PersonalVPNManager::applyConnection(const QJsonObject &connection)
{
    const auto state = hostlink::ConnectionState::fromJson(connection);
    const auto error = connection.value(personal::key::lastDisconnectError);
    std::optional<PlatformError> lastError;
    // A missing or non-object error leaves lastError empty, so a connection without one clears the
    // previous reason.
    if (error.isObject())
        lastError = PlatformError::fromJson(error.toObject());
    // The state is compared before it is assigned, so statusChanged and the notification fire only
    // on a real change. The last error is replaced either way, without a signal.
    const bool changed = state != m_state;
    m_state = state;
    m_lastError = lastError;
    if (changed) {
        emit statusChanged();
        QVariantMap userInfo { { hostlink::key::status, int(state.status) } };
        if (state.connectedDate)
            userInfo.insert(hostlink::key::connectedDate, *state.connectedDate);
        NotificationCenter::shared().post(hostlink::kVPNStatusDidChangeNotification, NotificationObject, userInfo);
    }
}

void PersonalVPNManager::onEvent(const QString &name, const QJsonObject &body)
{
    if (name == personal::event::status)
        applyConnection(body);
}

QCoro::Task<void> PersonalVPNManager::loadFromPreferences()
{
    QPointer<PersonalVPNManager> self(this);
    if (!m_client)
        throw notConnected();
    // The manager may be destroyed while the reply is pending. self is checked after the await,
    // and that case is reported as not connected.
    const QJsonObject reply = co_await m_client->call(personal::request::load);
    if (!self)
        throw notConnected();
    const auto profile = reply.value(personal::key::profile);
    m_profile
        = profile.isObject() ? personal::PersonalProfile::fromJson(profile.toObject()) : personal::PersonalProfile();
    const auto damage = reply.value(personal::key::damage);
    // Damage is read afresh on every load, so a clean load clears an earlier report.
    m_damage = damage.isObject() ? std::optional(PlatformError::fromJson(damage.toObject())) : std::nullopt;
    if (m_damage)
        qCWarning(lcPersonalVPN).noquote()
            << "the saved personal VPN configuration is damaged and will be replaced:" << m_damage->message();
    // Set before applyConnection, so a statusChanged handler already sees the configuration as
    // loaded.
    m_loaded = true;
    applyConnection(reply.value(personal::key::connection).toObject());
}

QCoro::Task<void> PersonalVPNManager::saveToPreferences()
{
    QPointer<PersonalVPNManager> self(this);
    if (!m_client)
        throw notConnected();
    if (!m_loaded)
        throw PlatformError(VPNError::domain, VPNError::configurationStale,
            QStringLiteral("load the personal VPN configuration before saving it"));
    QJsonObject body;
    body.insert(personal::key::profile, m_profile.toJson());
    const QJsonObject reply = co_await m_client->call(personal::request::save, body);
    if (!self)
        throw notConnected();
    applyConnection(reply.value(personal::key::connection).toObject());
}

QCoro::Task<void> PersonalVPNManager::removeFromPreferences()
{
    co_await removeProfile(false);
}

QCoro::Task<void> PersonalVPNManager::removeFromPreferencesAtOnce()
{
    co_await removeProfile(true);
}

QCoro::Task<void> PersonalVPNManager::removeProfile(bool atOnce)
{
    QPointer<PersonalVPNManager> self(this);
    if (!m_client)
        throw notConnected();
    if (atOnce)
        co_await m_client->callAtOnce(personal::request::remove);
    else
        co_await m_client->call(personal::request::remove);
    if (!self)
        throw notConnected();
    // Once the host has taken the removal, the local profile is blanked and any damage report is
    // dropped. m_loaded is left as it was.
    m_profile = personal::PersonalProfile();
    m_damage.reset();
}

QCoro::Task<void> PersonalVPNManager::startVPNTunnel(CancelToken token)
{
    if (!m_client)
        throw notConnected();
    // Checked before any keychain work: without a protocol configuration there is no password
    // reference to read.
    if (!m_profile.protocolConfiguration)
        throw PlatformError(
            VPNError::domain, VPNError::configurationInvalid, QStringLiteral("no personal VPN configuration"));
    QPointer<PersonalVPNManager> self(this);
    // Off the event loop: a Secret Service that does not answer ends in the worker's time-out error.
    auto *keychain = &m_keychain;
    // The lambda captures the keychain pointer and a copy of the reference, not this, so it runs
    // on the worker without touching the manager.
    std::function<std::pair<keychain::KeychainStatus, keychain::KeychainItem>()> find
        = [keychain, reference = m_profile.protocolConfiguration->passwordReference] {
              keychain::KeychainItem found;
              const auto status = keychain->findByReference(reference, &found);
              return std::make_pair(status, found);
          };
    auto [status, item] = co_await keychain::KeychainWorker::shared().run(std::move(find));
    if (!self || !m_client)
        throw notConnected();
    if (status != keychain::KeychainStatus::Success)
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid,
            QStringLiteral("the VPN password cannot be read from the keychain (status %1)")
                .arg(keychain::statusNumber(status)));
    // The password is copied into the request's string, and the item's raw bytes are then
    // overwritten with zeros.
    const QString password = QString::fromUtf8(item.value);
    item.value.fill('\0');
    QJsonObject body;
    body.insert(personal::key::password, password);
    // The token reaches only the host call, so a cancel cannot cut short the keychain read above.
    co_await m_client->call(personal::request::start, body, std::move(token));
}

QCoro::Task<void> PersonalVPNManager::stopVPNTunnel()
{
    if (!m_client)
        throw notConnected();
    co_await m_client->call(personal::request::stop);
}

QCoro::Task<void> PersonalVPNManager::stopVPNTunnelAtOnce()
{
    if (!m_client)
        throw notConnected();
    co_await m_client->callAtOnce(personal::request::stop);
}

} // namespace kx
