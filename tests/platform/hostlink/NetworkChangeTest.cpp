/*
 * Checks NetworkChange, a serialisable record of one network change. Each kind must round-trip
 * unchanged through `toJson` and `fromJson` and produce the `ip` arguments that apply and undo it.
 * The DNS kinds produce no `ip` arguments. JSON with an unknown kind, a missing field, a value of
 * the wrong type or a malformed value must be refused with std::invalid_argument.
 */
#include "platform/hostlink/NetworkChange.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kx::hostlink;

namespace {

// Text that does not parse to an object yields an empty object, which `fromJson` is expected to
// refuse.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(NetworkChangeTest, EachKindCrossesTheWireAndKnowsItsIpCommands)
{
    struct Case {
        const char *name;
        NetworkChange change;
        QString apply; // empty for the DNS kinds
        QString undo;
    };
    // The IPv6 address is written in canonical lowercase compressed form and gets the "-6" prefix.
    // Routes name either a gateway ("via") or a device ("dev"), and the protocol number is passed
    // through unchanged.
    const Case cases[] = {
        { "address", NetworkChange::addressOn("kxtun0", "10.8.0.2/24"), "addr add 10.8.0.2/24 dev kxtun0",
            "addr del 10.8.0.2/24 dev kxtun0" },
        { "IPv6 address in canonical form", NetworkChange::addressOn("kxtun0", "FD00:0::2/64"),
            "-6 addr add fd00::2/64 dev kxtun0", "-6 addr del fd00::2/64 dev kxtun0" },
        { "host route to the server", NetworkChange::routeTo("10.201.0.1/32", "10.201.0.254", {}, 75),
            "route add 10.201.0.1/32 via 10.201.0.254 proto 75", "route del 10.201.0.1/32 via 10.201.0.254 proto 75" },
        { "route on the tunnel", NetworkChange::routeTo("0.0.0.0/1", {}, "kxtun0", 75),
            "route add 0.0.0.0/1 dev kxtun0 proto 75", "route del 0.0.0.0/1 dev kxtun0 proto 75" },
        { "IPv6 block", NetworkChange::unreachableRoute("8000::/1", 75), "-6 route add unreachable 8000::/1 proto 75",
            "-6 route del unreachable 8000::/1 proto 75" },
        { "resolv.conf", NetworkChange::resolvConfRewrite("/etc/resolv.conf", "nameserver 1.1.1.1\n", "x\n"), {}, {} },
        { "resolved link", NetworkChange::resolvedLinkDNS("kxtun0"), {}, {} },
    };
    // Lists are joined with spaces for comparison; an empty argument list joins to the empty text
    // expected for the DNS kinds.
    for (const auto &c : cases) {
        EXPECT_EQ(NetworkChange::fromJson(c.change.toJson()), c.change) << c.name;
        EXPECT_EQ(c.change.ipArguments().join(' '), c.apply) << c.name;
        EXPECT_EQ(c.change.ipUndoArguments().join(' '), c.undo) << c.name;
    }
}

TEST(NetworkChangeTest, AMalformedOrForeignChangeIsRefused)
{
    // Each case breaks one rule. These include a foreign or missing kind, a device that looks like
    // an option, an address without a prefix length or with a prefix over 32, a host name or
    // scoped IPv6 address, and a route protocol that is missing, 3, 256 or text. They also include
    // a route with neither gateway nor device, mixed IPv4 and IPv6 families, an unreachable route
    // with a device, a relative or "..", path, and a device name containing a space.
    const char *cases[] = {
        R"({"kind": "firewall"})",
        R"({"device": "kxtun0", "address": "10.8.0.2/24"})",
        R"({"kind": "address", "device": "-force", "address": "10.8.0.2/24"})",
        R"({"kind": "address", "device": "kxtun0", "address": "10.8.0.2"})",
        R"({"kind": "address", "device": "kxtun0", "address": "10.8.0.2/33"})",
        R"({"kind": "address", "device": "kxtun0", "address": "host.example/24"})",
        R"({"kind": "address", "device": "kxtun0", "address": "fe80::1%eth0/64"})",
        R"({"kind": "route", "destination": "0.0.0.0/1", "device": "kxtun0"})",
        R"({"kind": "route", "destination": "0.0.0.0/1", "device": "kxtun0", "protocol": 3})",
        R"({"kind": "route", "destination": "0.0.0.0/1", "device": "kxtun0", "protocol": 256})",
        R"({"kind": "route", "destination": "0.0.0.0/1", "device": "kxtun0", "protocol": "75"})",
        R"({"kind": "route", "destination": "0.0.0.0/1", "protocol": 75})",
        R"({"kind": "route", "destination": "10.0.0.0/8", "gateway": "fe80::1", "protocol": 75})",
        R"({"kind": "route", "destination": "::/1", "unreachable": true, "device": "kxtun0", "protocol": 75})",
        R"({"kind": "resolvConf", "path": "etc/resolv.conf", "original": "", "written": ""})",
        R"({"kind": "resolvConf", "path": "/etc/../root/x", "original": "", "written": ""})",
        R"({"kind": "resolvConf", "path": "/etc/resolv.conf", "original": "***", "written": ""})",
        R"({"kind": "resolvedLink", "device": "a b"})",
    };
    for (const char *text : cases)
        EXPECT_THROW(NetworkChange::fromJson(json(text)), std::invalid_argument) << text;
}

} // namespace
