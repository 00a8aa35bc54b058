/*
 * Keeps one profile in step with the host. Every load, save and load-all reply goes through
 * apply(), which replaces the profile and also the connection state, unless a status push has
 * already come from a later frame. Status pushes from the HostClient set the state directly when
 * they name this profile. The remove requests only send; they leave the local profile unchanged.
 */
#include "platform/hostlink/TunnelProviderManager.h"

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"

#include <QJsonArray>

namespace kx::hostlink {

TunnelProviderManager::TunnelProviderManager(HostClient *client)
    : m_client(client ? client : &HostClient::shared())
{
    connect(m_client, &HostClient::tunnelStatusChanged, this,
        [this](const QString &identifier, const ConnectionState &state) {
            // Pushes for other profiles are ignored, and so is every push while this profile is
            // unsaved.
            if (identifier.isEmpty() || identifier != m_profile.identifier)
                return;
            // Records how many frames had been received when this push was taken, so apply() can
            // tell whether a later reply is older than it.
            m_stateSequence = FrameChannel::receivedFrames();
            m_connection.setState(state);
        });
}

void TunnelProviderManager::apply(const QJsonObject &profile, quint64 sequence)
{
    m_profile = TunnelProfile::fromJson(profile);
    // The profile is always replaced, but an older reply keeps the pushed state. For example, a
    // push taken at frame count 12 wins over a reply stamped 10, while a reply stamped 12 or more
    // overwrites it.
    if (sequence < m_stateSequence)
        return;
    m_stateSequence = sequence;
    m_connection.setState(ConnectionState::fromJson(profile.value(key::connection).toObject()));
}

QCoro::Task<QList<std::shared_ptr<TunnelProviderManager>>> TunnelProviderManager::loadAllFromPreferences(
    HostClient *client, QString applicationIdentifier, CancelToken token)
{
    QPointer<HostClient> host = client ? client : &HostClient::shared();
    QJsonObject body;
    // Without an application identifier the body is empty, so the listing is not narrowed to one
    // application.
    if (!applicationIdentifier.isEmpty())
        body.insert(key::bundleIdentifier, applicationIdentifier);
    const auto reply = co_await host->exchange(request::loadAll, body, token);
    QList<std::shared_ptr<TunnelProviderManager>> managers;
    for (const auto &item : reply.result.value(key::profiles).toArray()) {
        // Each manager gets the same client and the reply's sequence, so every one starts from the
        // same snapshot.
        auto manager = std::make_shared<TunnelProviderManager>(host.data());
        manager->apply(item.toObject(), reply.sequence);
        managers.append(manager);
    }
    co_return managers;
}

QCoro::Task<void> TunnelProviderManager::loadFromPreferences(CancelToken token)
{
    if (m_profile.identifier.isEmpty())
        co_return;
    QJsonObject body { { key::identifier, m_profile.identifier } };
    const auto reply = co_await m_client->exchange(request::load, body, token);
    apply(reply.result.value(key::profile).toObject(), reply.sequence);
}

QCoro::Task<void> TunnelProviderManager::saveToPreferences(CancelToken token)
{
    QJsonObject body { { key::profile, m_profile.toJson() } };
    // The reply holds the profile as the host stored it, including the identifier given at the
    // first save, and apply() replaces the local copy with it.
    const auto reply = co_await m_client->exchange(request::save, body, token);
    apply(reply.result.value(key::profile).toObject(), reply.sequence);
}

QCoro::Task<void> TunnelProviderManager::removeFromPreferences()
{
    if (m_profile.identifier.isEmpty())
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("profile not saved"));
    QJsonObject body { { key::identifier, m_profile.identifier } };
    co_await m_client->call(request::remove, body);
}

QCoro::Task<void> TunnelProviderManager::removeFromPreferencesAtOnce()
{
    if (m_profile.identifier.isEmpty())
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("profile not saved"));
    QJsonObject body { { key::identifier, m_profile.identifier } };
    co_await m_client->callAtOnce(request::remove, body);
}

} // namespace kx::hostlink
