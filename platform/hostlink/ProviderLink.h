#pragma once

#include "platform/hostlink/NetworkChange.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/ProviderDelegate.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <optional>

namespace kx::hostlink {

class FrameChannel;

/// Error domain of failures a provider reports for its start.
namespace ProviderError {
inline const QString domain = QStringLiteral("KXTunnelProviderErrorDomain");
enum Code : int {
    /// The provider's start failed with an error that has no domain of its own.
    startFailed = 1,
};
} // namespace ProviderError

/// The provider's end of its link to the tunnel host: turns the host's
/// requests into calls on the ProviderDelegate and carries the provider's own
/// reports back (network settings applied, reasserting, cancel).
///
/// The provider applies its network settings itself (it runs as root): it has
/// the host record each lasting change first (recordNetworkChange()), makes it
/// once the host has acknowledged it, and then tells the host with
/// setTunnelNetworkSettings(); the host reports the tunnel connected once the
/// start has completed and settings have been applied.
class ProviderLink : public QObject {
    Q_OBJECT
public:
    /// Takes the inherited descriptor named by KELDRIX_PROVIDER_FD. Throws
    /// PlatformError (HostError::notConnected) when there is none.
    static ProviderLink *fromEnvironment(ProviderDelegate &delegate, QObject *parent = nullptr);
    /// Takes ownership of a connected stream socket descriptor.
    ProviderLink(int descriptor, ProviderDelegate &delegate, QObject *parent = nullptr);
    ~ProviderLink() override;

    /// The start the host handed over last; absent before the first start.
    const std::optional<ProviderStart> &lastStart() const { return m_start; }

    /// Tells the host the provider has applied `settings` (a description of
    /// what was applied, for the host's record), or cleared them (absent).
    /// Fails only when the link to the host is gone.
    QCoro::Task<void> setTunnelNetworkSettings(std::optional<QJsonObject> settings);

    /// Has the host record `change` before the provider makes it; returns once
    /// the record is on the host's disk. Throws PlatformError when the host
    /// refuses it or the link is gone: the change must then not be made.
    QCoro::Task<void> recordNetworkChange(NetworkChange change);

    /// The tunnel is being re-established (true) or is back (false).
    void setReasserting(bool reasserting);
    bool reasserting() const { return m_reasserting; }

    /// Ends the tunnel from the provider's side, with the reason or without
    /// one. The host then sends a stop, as for any other end of the tunnel.
    void cancelTunnelWithError(const std::optional<PlatformError> &error);

    bool isConnected() const;

signals:
    /// The host closed the link (it stopped or died); the provider should end.
    void hostDisconnected();

private:
    void onRequest(qint64 id, const QString &name, const QJsonObject &body);
    void onEvent(const QString &name, const QJsonObject &body);
    QCoro::Task<void> runStart(qint64 id, QJsonObject body);

    ProviderDelegate &m_delegate;
    QPointer<FrameChannel> m_channel;
    std::optional<ProviderStart> m_start;
    bool m_reasserting = false;
};

} // namespace kx::hostlink
