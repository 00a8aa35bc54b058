/*
 * Forwards a profile's start, stop and message calls to the host through the manager's HostClient,
 * and each request names the profile by its identifier. Start and message refuse an unsaved
 * profile with configurationInvalid. Both stops do nothing for such a profile.
 */
#include "platform/hostlink/TunnelConnection.h"

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PropertyCodec.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/TunnelProviderManager.h"

namespace kx::hostlink {

namespace {
// An empty identifier means the host never saved the profile, so there is no tunnel for a request
// to name.
void requireSaved(const TunnelProviderManager &manager)
{
    if (manager.identifier().isEmpty())
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("profile not saved"));
}
} // namespace

QCoro::Task<void> TunnelConnection::startVPNTunnel(QVariantMap options, CancelToken token)
{
    requireSaved(m_manager);
    // Bodies are built before the await: GCC 12 miscompiles braced lists inside co_await.
    QJsonObject body { { key::identifier, m_manager.identifier() },
        { key::options, PropertyCodec::encodeMap(options) } };
    co_await m_manager.client().call(request::start, body, token);
}

QCoro::Task<void> TunnelConnection::stopVPNTunnel()
{
    // Stopping a profile that was never saved is not an error: there is nothing running to stop.
    if (m_manager.identifier().isEmpty())
        co_return;
    QJsonObject body { { key::identifier, m_manager.identifier() } };
    co_await m_manager.client().call(request::stop, body);
}

QCoro::Task<void> TunnelConnection::stopVPNTunnelAtOnce()
{
    if (m_manager.identifier().isEmpty())
        co_return;
    QJsonObject body { { key::identifier, m_manager.identifier() } };
    co_await m_manager.client().callAtOnce(request::stop, body);
}

QCoro::Task<std::optional<QByteArray>> TunnelConnection::sendProviderMessage(QByteArray message, CancelToken token)
{
    requireSaved(m_manager);
    // The message bytes travel as base64 text in the JSON body, and the reply's data member is
    // decoded the same way.
    QJsonObject body { { key::identifier, m_manager.identifier() },
        { key::data, QString::fromLatin1(message.toBase64()) } };
    const auto reply = co_await m_manager.client().call(request::message, body, token);
    const auto data = reply.value(key::data);
    // When the reply has no data string, for example because the provider gave no answer, the
    // result is nullopt rather than an empty array.
    if (!data.isString())
        co_return std::nullopt;
    co_return QByteArray::fromBase64(data.toString().toLatin1());
}

} // namespace kx::hostlink
