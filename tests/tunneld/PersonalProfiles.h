#pragma once

// The personal-VPN configuration the host tests save: what the application saves for a
// service, everything a start needs.

#include "platform/hostlink/PersonalProtocol.h"

#include <QByteArray>
#include <QString>

namespace kxtest {

inline kx::personal::PersonalProfile startablePersonalProfile(
    const QByteArray &certificateAuthority, const QString &server = QStringLiteral("vpn1.kx.test"))
{
    kx::personal::IKEv2ProtocolRecord protocol;
    protocol.serverAddress = server;
    protocol.remoteIdentifier = protocol.serverAddress;
    protocol.username = QStringLiteral("alice");
    protocol.authenticationMethod = kx::personal::IKEv2ProtocolRecord::none;
    protocol.useExtendedAuthentication = true;
    protocol.deadPeerDetectionRate = kx::personal::IKEv2ProtocolRecord::dpdHigh;
    protocol.certificateAuthority = certificateAuthority;
    kx::personal::PersonalProfile profile;
    profile.localizedDescription = QStringLiteral("S1");
    profile.enabled = true;
    profile.protocolConfiguration = protocol;
    return profile;
}

} // namespace kxtest
