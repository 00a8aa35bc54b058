#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace kx::hostlink {

/// One lasting change to the machine's network that a tunnel makes: an
/// address on a device, a route (an IPv6 block is an `unreachable` route), a
/// rewritten resolv.conf, or DNS servers on a systemd-resolved link. The tunnel
/// host records each one before it is made, so that it can undo what a
/// provider that died left behind (README.md: `networkChange`).
///
/// Every value is checked when it is made or read: addresses and prefixes are
/// canonical, device names are names, routes carry a protocol number of a
/// routing daemon (5 to 255) so that undoing one never touches a route the
/// system or an administrator added, and a resolv.conf path is absolute.
struct NetworkChange {
    enum class Kind { address, route, resolvConf, resolvedLink };

    Kind kind = Kind::route;
    /// address, resolvedLink: the device; route: the output device, when it has one.
    QString device;
    /// address: "10.8.0.2/24" or "fd00::2/64"; route: the destination network, such as "0.0.0.0/1".
    QString address;
    /// route: the next hop, when it has one.
    QString gateway;
    /// route: true for an `unreachable` route (no device, no gateway).
    bool unreachable = false;
    /// route: its protocol number.
    int protocol = 0;
    /// resolvConf: the file, what it held before and what the tunnel wrote into it.
    QString path;
    QByteArray original;
    QByteArray written;

    /// Each throws std::invalid_argument for a value that is not what it should be.
    static NetworkChange addressOn(const QString &device, const QString &address);
    static NetworkChange routeTo(
        const QString &destination, const QString &gateway, const QString &device, int protocol);
    static NetworkChange unreachableRoute(const QString &destination, int protocol);
    static NetworkChange resolvConfRewrite(const QString &path, const QByteArray &original, const QByteArray &written);
    static NetworkChange resolvedLinkDNS(const QString &device);

    bool isIPv6() const;
    /// The `ip` arguments that make an address or route change, and those that
    /// undo exactly it; empty for the DNS kinds.
    QStringList ipArguments() const;
    QStringList ipUndoArguments() const;
    /// One line for logs; holds no file content.
    QString description() const;

    /// Wire form, e.g. {"kind": "route", "destination": "::/1", "unreachable": true, "protocol": 75}.
    QJsonObject toJson() const;
    /// Reads and checks the wire form; throws std::invalid_argument for anything malformed.
    static NetworkChange fromJson(const QJsonObject &object);

    bool operator==(const NetworkChange &) const = default;
};

} // namespace kx::hostlink
