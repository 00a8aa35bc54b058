/*
 * Builds validated network changes (an address, a route, a resolv.conf rewrite, DNS on a resolved
 * link) and renders them as ip arguments, undo arguments, text and JSON. Each factory checks its
 * input and throws std::invalid_argument on the first bad field. fromJson goes through the same
 * factories, so a change read from JSON meets the same checks. Each kind fills only its own
 * fields.
 */
#include "platform/hostlink/NetworkChange.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <stdexcept>

namespace kx::hostlink {

namespace {

// JSON keys; a route keeps its destination in the address field but writes it under destination.
const QString kKind = QStringLiteral("kind");
const QString kDevice = QStringLiteral("device");
const QString kAddress = QStringLiteral("address");
const QString kDestination = QStringLiteral("destination");
const QString kGateway = QStringLiteral("gateway");
const QString kUnreachable = QStringLiteral("unreachable");
const QString kProtocol = QStringLiteral("protocol");
const QString kPath = QStringLiteral("path");
const QString kOriginal = QStringLiteral("original");
const QString kWritten = QStringLiteral("written");

struct KindName {
    NetworkChange::Kind kind;
    QLatin1StringView name;
};
// kindName and fromJson both rely on this table, so a kind without an entry has an empty JSON
// name.
constexpr KindName kKindNames[] = {
    { NetworkChange::Kind::address, QLatin1StringView("address") },
    { NetworkChange::Kind::route, QLatin1StringView("route") },
    { NetworkChange::Kind::resolvConf, QLatin1StringView("resolvConf") },
    { NetworkChange::Kind::resolvedLink, QLatin1StringView("resolvedLink") },
};

/// resolv.conf is small; anything larger is not one.
constexpr qsizetype kMaxResolvConfSize = 64 * 1024;

// Every check fails through here, so callers see all refusals as std::invalid_argument.
[[noreturn]] void refuseChange(const QString &what)
{
    throw std::invalid_argument(what.toStdString());
}

QString checkedDevice(const QString &name)
{
    // A letter, digit or underscore, then at most 14 more characters: eth0 and wg0.1 pass, while
    // -x and a 16-character name fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,14}$"));
    if (!pattern.match(name).hasMatch())
        refuseChange(QStringLiteral("not a device name: %1").arg(name.left(32)));
    return name;
}

QString checkedAddress(const QString &text)
{
    QHostAddress address;
    // Unparsable text and scoped addresses such as fe80::1%eth0 are refused; the result is
    // canonical, so 2001:0db8::0001 comes back as 2001:db8::1.
    if (!address.setAddress(text) || address.protocol() == QAbstractSocket::UnknownNetworkLayerProtocol
        || !address.scopeId().isEmpty())
        refuseChange(QStringLiteral("not an address: %1").arg(text.left(64)));
    return address.toString();
}

/// "address/prefix" in canonical form.
QString checkedPrefix(const QString &text)
{
    const auto parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        refuseChange(QStringLiteral("not an address with a prefix: %1").arg(text.left(64)));
    const QString address = checkedAddress(parts[0]);
    // Only a canonical IPv6 address has a colon, which sets the prefix bound to 128 instead of 32.
    const bool v6 = address.contains(QLatin1Char(':'));
    bool ok = false;
    const int prefix = parts[1].toInt(&ok);
    if (!ok || parts[1].startsWith(QLatin1Char('+')) || prefix < 0 || prefix > (v6 ? 128 : 32))
        refuseChange(QStringLiteral("prefix out of range: %1").arg(text.left(64)));
    return address + QLatin1Char('/') + QString::number(prefix);
}

bool isV6(const QString &address)
{
    return address.contains(QLatin1Char(':'));
}

// Values 5 through 255 pass unchanged; 4 or 256 throws.
int checkedProtocol(int protocol)
{
    // Routes of our own carry a routing daemon's number: undoing one then
    // never matches a route the kernel, the boot scripts or an administrator made.
    if (protocol < 5 || protocol > 255)
        refuseChange(QStringLiteral("route protocol out of range: %1").arg(protocol));
    return protocol;
}

QString kindName(NetworkChange::Kind kind)
{
    for (const auto &entry : kKindNames)
        if (entry.kind == kind)
            return QString(entry.name);
    return {};
}

} // namespace

NetworkChange NetworkChange::addressOn(const QString &device, const QString &address)
{
    NetworkChange change;
    change.kind = Kind::address;
    change.device = checkedDevice(device);
    change.address = checkedPrefix(address);
    return change;
}

NetworkChange NetworkChange::routeTo(
    const QString &destination, const QString &gateway, const QString &device, int protocol)
{
    NetworkChange change;
    change.kind = Kind::route;
    change.address = checkedPrefix(destination);
    if (!gateway.isEmpty()) {
        change.gateway = checkedAddress(gateway);
        if (isV6(change.gateway) != isV6(change.address))
            refuseChange(QStringLiteral("gateway of another address family: %1").arg(gateway.left(64)));
    }
    if (!device.isEmpty())
        change.device = checkedDevice(device);
    if (change.gateway.isEmpty() && change.device.isEmpty())
        refuseChange(QStringLiteral("a route needs a gateway or a device"));
    change.protocol = checkedProtocol(protocol);
    return change;
}

// No gateway or device is stored, so ipArguments gives route add unreachable <prefix> proto <n>.
NetworkChange NetworkChange::unreachableRoute(const QString &destination, int protocol)
{
    NetworkChange change;
    change.kind = Kind::route;
    change.address = checkedPrefix(destination);
    change.unreachable = true;
    change.protocol = checkedProtocol(protocol);
    return change;
}

NetworkChange NetworkChange::resolvConfRewrite(
    const QString &path, const QByteArray &original, const QByteArray &written)
{
    // The path must already be clean: /etc/resolv.conf passes, while /etc/../etc/resolv.conf and
    // relative paths are refused.
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        refuseChange(QStringLiteral("not an absolute clean path: %1").arg(path.left(128)));
    if (original.size() > kMaxResolvConfSize || written.size() > kMaxResolvConfSize)
        refuseChange(QStringLiteral("resolv.conf too large"));
    NetworkChange change;
    change.kind = Kind::resolvConf;
    change.path = path;
    change.original = original;
    change.written = written;
    return change;
}

NetworkChange NetworkChange::resolvedLinkDNS(const QString &device)
{
    NetworkChange change;
    change.kind = Kind::resolvedLink;
    change.device = checkedDevice(device);
    return change;
}

// Kinds without an address, resolvConf and resolvedLink, have no colon and report false.
bool NetworkChange::isIPv6() const
{
    return isV6(address);
}

QStringList NetworkChange::ipArguments() const
{
    QStringList arguments;
    if (isIPv6())
        arguments << QStringLiteral("-6");
    switch (kind) {
    case Kind::address:
        arguments << QStringLiteral("addr") << QStringLiteral("add") << address << QStringLiteral("dev") << device;
        return arguments;
    case Kind::route:
        arguments << QStringLiteral("route") << QStringLiteral("add");
        if (unreachable)
            arguments << QStringLiteral("unreachable");
        arguments << address;
        if (!gateway.isEmpty())
            arguments << QStringLiteral("via") << gateway;
        if (!device.isEmpty())
            arguments << QStringLiteral("dev") << device;
        arguments << QStringLiteral("proto") << QString::number(protocol);
        return arguments;
    // These kinds are not ip commands, so ipArguments and ipUndoArguments give an empty list.
    case Kind::resolvConf:
    case Kind::resolvedLink:
        break;
    }
    return {};
}

QStringList NetworkChange::ipUndoArguments() const
{
    // The first add is the verb, so only it becomes del and the rest, proto included, stays as it
    // was added: -6 route add ::/0 dev wg0 proto 5 becomes -6 route del ::/0 dev wg0 proto 5.
    QStringList arguments = ipArguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("add"));
    if (at >= 0)
        arguments[at] = QStringLiteral("del");
    return arguments;
}

QString NetworkChange::description() const
{
    switch (kind) {
    case Kind::address:
    case Kind::route:
        return QStringLiteral("ip ") + ipArguments().join(QLatin1Char(' '));
    case Kind::resolvConf:
        return QStringLiteral("rewrite of ") + path;
    case Kind::resolvedLink:
        return QStringLiteral("DNS on resolved link ") + device;
    }
    return {};
}

QJsonObject NetworkChange::toJson() const
{
    QJsonObject object { { kKind, kindName(kind) } };
    switch (kind) {
    case Kind::address:
        object.insert(kDevice, device);
        object.insert(kAddress, address);
        break;
    case Kind::route:
        object.insert(kDestination, address);
        // Optional route fields are written only when set, so an unreachable route's JSON has
        // neither gateway nor device and passes fromJson's check.
        if (!gateway.isEmpty())
            object.insert(kGateway, gateway);
        if (!device.isEmpty())
            object.insert(kDevice, device);
        if (unreachable)
            object.insert(kUnreachable, true);
        object.insert(kProtocol, protocol);
        break;
    case Kind::resolvConf:
        object.insert(kPath, path);
        // Raw bytes go out as base64 text and come back through fromJson's strict decode.
        object.insert(kOriginal, QString::fromLatin1(original.toBase64()));
        object.insert(kWritten, QString::fromLatin1(written.toBase64()));
        break;
    case Kind::resolvedLink:
        object.insert(kDevice, device);
        break;
    }
    return object;
}

NetworkChange NetworkChange::fromJson(const QJsonObject &object)
{
    // A missing key reads as empty text and a non-string is refused; empty text then fails where
    // the field is required, and means none for gateway and device.
    auto text = [&](const QString &key) {
        const auto value = object.value(key);
        if (!value.isUndefined() && !value.isString())
            refuseChange(QStringLiteral("%1 is not a text").arg(key));
        return value.toString();
    };
    auto bytes = [&](const QString &key) {
        // Decoding stops at any invalid character instead of skipping it, and a failed decode is
        // refused.
        const auto decoded
            = QByteArray::fromBase64Encoding(text(key).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            refuseChange(QStringLiteral("%1 is not base64").arg(key));
        return *decoded;
    };
    const QString name = text(kKind);
    if (name == kindName(Kind::address))
        return addressOn(text(kDevice), text(kAddress));
    if (name == kindName(Kind::route)) {
        const auto protocol = object.value(kProtocol);
        // The protocol must be an integral JSON number: 5 passes, while 5.5 and "5" are refused,
        // and checkedProtocol then checks the range.
        if (!protocol.isDouble() || protocol.toDouble() != double(protocol.toInt()))
            refuseChange(QStringLiteral("route protocol missing"));
        const auto unreachable = object.value(kUnreachable);
        // Only true takes this branch; false or absent falls through, and any other type is
        // refused below.
        if (unreachable.toBool()) {
            if (object.contains(kGateway) || object.contains(kDevice))
                refuseChange(QStringLiteral("an unreachable route has no gateway and no device"));
            return unreachableRoute(text(kDestination), protocol.toInt());
        }
        if (!unreachable.isUndefined() && !unreachable.isBool())
            refuseChange(QStringLiteral("unreachable is not a boolean"));
        return routeTo(text(kDestination), text(kGateway), text(kDevice), protocol.toInt());
    }
    if (name == kindName(Kind::resolvConf))
        return resolvConfRewrite(text(kPath), bytes(kOriginal), bytes(kWritten));
    if (name == kindName(Kind::resolvedLink))
        return resolvedLinkDNS(text(kDevice));
    // An absent or unknown kind ends here; refuseChange never returns.
    refuseChange(QStringLiteral("unknown kind of network change: %1").arg(name.left(32)));
}

} // namespace kx::hostlink
