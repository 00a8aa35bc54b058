#pragma once

// Names and limits of the tunnel-host protocol, shared by the application,
// the tunnel host and the providers it starts. README.md in this folder
// describes the frames and every request.

#include <QString>
#include <cstdint>

namespace kx::hostlink {

/// Largest frame body accepted or sent, in bytes. A larger length prefix
/// closes the connection before anything is buffered.
inline constexpr std::uint32_t kMaxFrameSize = 1u << 20;

/// Production location of the host's socket; the application reads
/// KELDRIX_TUNNELD_SOCKET first, the host takes --socket.
inline const QString kDefaultSocketPath = QStringLiteral("/run/keldrix-tunneld/tunneld.sock");
inline const QString kSocketPathVariable = QStringLiteral("KELDRIX_TUNNELD_SOCKET");

/// The provider finds its end of the host link in this descriptor, named by
/// this environment variable.
inline constexpr int kProviderLinkDescriptor = 3;
inline const QString kProviderLinkVariable = QStringLiteral("KELDRIX_PROVIDER_FD");

// Envelope keys.
inline const QString kId = QStringLiteral("id");
inline const QString kRequest = QStringLiteral("request");
inline const QString kEvent = QStringLiteral("event");
inline const QString kBody = QStringLiteral("body");
inline const QString kResult = QStringLiteral("result");
inline const QString kError = QStringLiteral("error");

/// Requests of the application to the host (tunnel profiles).
namespace request {
inline const QString subscribe = QStringLiteral("subscribe");
inline const QString loadAll = QStringLiteral("tunnel.loadAll");
inline const QString load = QStringLiteral("tunnel.load");
inline const QString save = QStringLiteral("tunnel.save");
inline const QString remove = QStringLiteral("tunnel.remove");
inline const QString start = QStringLiteral("tunnel.start");
inline const QString stop = QStringLiteral("tunnel.stop");
inline const QString status = QStringLiteral("tunnel.status");
inline const QString message = QStringLiteral("tunnel.message");
inline const QString providerStatus = QStringLiteral("tunnel.providerStatus");
inline const QString sharedDirectory = QStringLiteral("tunnel.sharedDirectory");
} // namespace request

/// Events the host pushes to subscribed applications.
namespace event {
inline const QString tunnelStatus = QStringLiteral("tunnel.status");
/// The host's one frame to a caller it does not serve, `{"error": error 7}`, before it hangs up.
inline const QString refused = QStringLiteral("host.refused");
} // namespace event

/// Between the host and a provider it started.
namespace provider {
// host → provider requests
inline const QString start = QStringLiteral("start");
inline const QString stop = QStringLiteral("stop");
inline const QString message = QStringLiteral("message");
inline const QString sleep = QStringLiteral("sleep");
// host → provider event
inline const QString wake = QStringLiteral("wake");
// provider → host requests
inline const QString networkSettings = QStringLiteral("networkSettings");
inline const QString networkChange = QStringLiteral("networkChange");
// provider → host events
inline const QString cancel = QStringLiteral("cancel");
inline const QString reasserting = QStringLiteral("reasserting");
} // namespace provider

// Body keys.
namespace key {
inline const QString identifier = QStringLiteral("identifier");
inline const QString profile = QStringLiteral("profile");
inline const QString profiles = QStringLiteral("profiles");
inline const QString status = QStringLiteral("status");
inline const QString connectedDate = QStringLiteral("connectedDate");
inline const QString connection = QStringLiteral("connection");
inline const QString data = QStringLiteral("data");
inline const QString reason = QStringLiteral("reason");
inline const QString options = QStringLiteral("options");
inline const QString settings = QStringLiteral("settings");
inline const QString change = QStringLiteral("change");
inline const QString error = QStringLiteral("error");
/// Why a tunnel's start or run ended, beside a status of the status event.
inline const QString lastDisconnectError = QStringLiteral("lastDisconnectError");
inline const QString value = QStringLiteral("value");
inline const QString ownerUid = QStringLiteral("ownerUid");
inline const QString ownerGid = QStringLiteral("ownerGid");
inline const QString bundleIdentifier = QStringLiteral("bundleIdentifier");
inline const QString registered = QStringLiteral("registered");
inline const QString runnable = QStringLiteral("runnable");
inline const QString damaged = QStringLiteral("damaged");
inline const QString name = QStringLiteral("name");
inline const QString path = QStringLiteral("path");
inline const QString webAPICAFile = QStringLiteral("webAPICAFile");
} // namespace key

/// Why the host stops a provider (the value of "reason" in a stop request).
enum class StopReason : int {
    none = 0,
    userInitiated = 1,
    providerFailed = 2,
    configurationRemoved = 10,
    sleep = 15,
    appUpdate = 16,
};

} // namespace kx::hostlink
