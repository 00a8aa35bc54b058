#pragma once

// The personal (IKEv2) VPN's part of the tunnel-host protocol, shared by the
// host module and the application's personal-VPN manager.
//
// Each user has at most one personal-VPN configuration.
//
// | request              | body                          | result                                   |
// |----------------------|-------------------------------|------------------------------------------|
// | personal.load        | {}                            | {"profile": profile | null, "connection"} |
// | personal.save        | {"profile"}                   | {"profile", "connection"}                |
// | personal.remove      | {}                            | {} (a running tunnel is stopped first)   |
// | personal.start       | {"password": text}            | {} once accepted (status connecting)     |
// | personal.stop        | {}                            | {} once accepted                         |
// | personal.status      | {}                            | connection                               |
//
// connection = {"status": 0..5, "connectedDate": ms | null, "lastDisconnectError": error | null}
// Event "personal.status": a connection, at every change, to the owner and root.
//
// The password of personal.start travels only over the host's socket and is
// handed to the IKE daemon's memory; nothing writes it to disk or to a log.

#include "platform/hostlink/FieldReader.h"
#include "platform/hostlink/OnDemandRule.h"
#include "platform/hostlink/PlatformError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace kx::personal {

namespace request {
inline const QString load = QStringLiteral("personal.load");
inline const QString save = QStringLiteral("personal.save");
inline const QString remove = QStringLiteral("personal.remove");
inline const QString start = QStringLiteral("personal.start");
inline const QString stop = QStringLiteral("personal.stop");
inline const QString status = QStringLiteral("personal.status");
} // namespace request

namespace event {
inline const QString status = QStringLiteral("personal.status");
} // namespace event

namespace key {
inline const QString profile = QStringLiteral("profile");
inline const QString connection = QStringLiteral("connection");
inline const QString password = QStringLiteral("password");
inline const QString lastDisconnectError = QStringLiteral("lastDisconnectError");
/// In a load reply: why the saved configuration could not be read (a PlatformError), with no profile; a save
/// replaces it and a remove deletes it.
inline const QString damage = QStringLiteral("damage");
inline const QString localizedDescription = QStringLiteral("localizedDescription");
inline const QString enabled = QStringLiteral("enabled");
inline const QString onDemandEnabled = QStringLiteral("onDemandEnabled");
inline const QString onDemandRules = QStringLiteral("onDemandRules");
inline const QString protocolConfiguration = QStringLiteral("protocolConfiguration");
inline const QString serverAddress = QStringLiteral("serverAddress");
inline const QString remoteIdentifier = QStringLiteral("remoteIdentifier");
inline const QString username = QStringLiteral("username");
inline const QString passwordReference = QStringLiteral("passwordReference");
inline const QString authenticationMethod = QStringLiteral("authenticationMethod");
inline const QString useExtendedAuthentication = QStringLiteral("useExtendedAuthentication");
inline const QString deadPeerDetectionRate = QStringLiteral("deadPeerDetectionRate");
inline const QString disconnectOnSleep = QStringLiteral("disconnectOnSleep");
inline const QString certificateAuthority = QStringLiteral("certificateAuthority");
} // namespace key

/// Why a personal-VPN connection failed or ended (the lastDisconnectError of a connection).
namespace PersonalVPNError {
inline const QString domain = QStringLiteral("KXPersonalVPNErrorDomain");
enum Code : int {
    /// The server refused the user name or password.
    authenticationFailed = 1,
    /// The server's certificate does not chain to the configured CA or does not name the server's address.
    serverCertificateUntrusted = 2,
    /// The server refused our authentication exchange (for example the identity we asked it to prove).
    serverRefusedAuthentication = 3,
    /// The server did not answer.
    serverNotResponding = 4,
    /// The IKE daemon cannot be reached.
    daemonUnavailable = 5,
    /// The connection failed for another reason; the message says which.
    connectionFailed = 6,
    /// The server or the network ended an established connection.
    connectionLost = 7,
};
} // namespace PersonalVPNError

/// The IKEv2 settings of the personal VPN.
struct IKEv2ProtocolRecord {
    enum AuthenticationMethod : int { none = 0, certificate = 1, sharedSecret = 2 };
    enum DeadPeerDetectionRate : int { dpdNone = 0, dpdLow = 1, dpdMedium = 2, dpdHigh = 3 };

    QString serverAddress;
    QString remoteIdentifier;
    std::optional<QString> username;
    /// The application's keychain reference of the password item; the host
    /// never resolves it (the password comes with the start request).
    QByteArray passwordReference;
    int authenticationMethod = none;
    bool useExtendedAuthentication = false;
    int deadPeerDetectionRate = dpdMedium;
    bool disconnectOnSleep = false;
    /// The CA that must have issued the server's certificate, as PEM text.
    std::optional<QByteArray> certificateAuthority;

    bool operator==(const IKEv2ProtocolRecord &) const = default;

    QJsonObject toJson() const
    {
        QJsonObject o {
            { key::serverAddress, serverAddress },
            { key::remoteIdentifier, remoteIdentifier },
            { key::passwordReference, QString::fromLatin1(passwordReference.toBase64()) },
            { key::authenticationMethod, authenticationMethod },
            { key::useExtendedAuthentication, useExtendedAuthentication },
            { key::deadPeerDetectionRate, deadPeerDetectionRate },
            { key::disconnectOnSleep, disconnectOnSleep },
        };
        if (username)
            o.insert(key::username, *username);
        if (certificateAuthority)
            o.insert(key::certificateAuthority, QString::fromLatin1(*certificateAuthority));
        return o;
    }

    static IKEv2ProtocolRecord fromJson(const QJsonObject &o)
    {
        const hostlink::FieldReader fields(o, QStringLiteral("personal VPN"));
        IKEv2ProtocolRecord p;
        p.serverAddress = fields.text(key::serverAddress);
        p.remoteIdentifier = fields.text(key::remoteIdentifier);
        p.username = fields.optionalText(key::username);
        p.passwordReference
            = QByteArray::fromBase64(fields.optionalText(key::passwordReference).value_or(QString()).toLatin1());
        p.authenticationMethod = fields.integer(key::authenticationMethod);
        p.useExtendedAuthentication = fields.flag(key::useExtendedAuthentication);
        p.deadPeerDetectionRate = fields.integer(key::deadPeerDetectionRate);
        p.disconnectOnSleep = fields.flag(key::disconnectOnSleep);
        if (const auto authority = fields.optionalText(key::certificateAuthority))
            p.certificateAuthority = authority->toLatin1();
        return p;
    }
};

/// The personal-VPN configuration of one user.
struct PersonalProfile {
    std::optional<QString> localizedDescription;
    bool enabled = false;
    bool onDemandEnabled = false;
    QList<hostlink::OnDemandRule> onDemandRules;
    std::optional<IKEv2ProtocolRecord> protocolConfiguration;

    bool operator==(const PersonalProfile &) const = default;

    QJsonObject toJson() const
    {
        QJsonArray rules;
        for (const auto &rule : onDemandRules)
            rules.append(rule.toJson());
        QJsonObject o { { key::enabled, enabled }, { key::onDemandEnabled, onDemandEnabled },
            { key::onDemandRules, rules } };
        if (localizedDescription)
            o.insert(key::localizedDescription, *localizedDescription);
        if (protocolConfiguration)
            o.insert(key::protocolConfiguration, protocolConfiguration->toJson());
        return o;
    }

    static PersonalProfile fromJson(const QJsonObject &o)
    {
        const hostlink::FieldReader fields(o, QStringLiteral("personal VPN"));
        PersonalProfile p;
        p.localizedDescription = fields.optionalText(key::localizedDescription);
        p.enabled = fields.flag(key::enabled);
        p.onDemandEnabled = fields.flag(key::onDemandEnabled);
        for (const auto &rule : fields.array(key::onDemandRules)) {
            if (!rule.isObject())
                fields.refuse(key::onDemandRules);
            p.onDemandRules.append(hostlink::OnDemandRule::fromJson(rule.toObject()));
        }
        if (const auto protocol = fields.optionalObject(key::protocolConfiguration))
            p.protocolConfiguration = IKEv2ProtocolRecord::fromJson(*protocol);
        return p;
    }
};

} // namespace kx::personal
