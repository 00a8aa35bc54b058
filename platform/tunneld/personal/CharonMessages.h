#pragma once

#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/vici/ViciMessage.h"

#include <QByteArray>
#include <QStringList>
#include <sys/types.h>

namespace kx::tunneld {

/// The VICI messages that put one user's personal-VPN configuration into
/// strongSwan's charon, and the reading of its failure log.
class CharonMessages {
public:
    /// Name of the user's connection, its child and its shared secret in charon.
    static QByteArray connectionName(uid_t uid);

    /// load-conn: IKEv2 to the server address, requiring the server to prove
    /// the identity = the configured remote identifier with a certificate
    /// issued by the configured CA; the user authenticates with EAP.
    /// Throws PlatformError (VPNError::configurationInvalid) when the profile
    /// lacks a server, user name or CA.
    static vici::ViciMessage loadConnection(uid_t uid, const personal::IKEv2ProtocolRecord &protocol);
    /// load-shared: the EAP secret, bound to the user name.
    static vici::ViciMessage loadSharedSecret(uid_t uid, const QString &username, const QString &password);
    static vici::ViciMessage initiate(uid_t uid, int timeoutMs);
    static vici::ViciMessage terminate(uid_t uid, int timeoutMs);
    /// list-sas of the user's IKE SA only, answered at once.
    static vici::ViciMessage listSA(uid_t uid);
    static vici::ViciMessage unloadConnection(uid_t uid);
    static vici::ViciMessage unloadSharedSecret(uid_t uid);

    /// The error that explains a failed initiate, from the daemon's log lines
    /// of the attempt and its errmsg.
    static PlatformError failure(const QStringList &log, const QString &errmsg);
};

} // namespace kx::tunneld
