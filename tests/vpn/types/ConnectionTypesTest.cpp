/*
 * Checks how VPN types are read from raw strings and named for the API, and how
 * ConnectionNotification reads its notifications. The readers return a value only when the object
 * and userInfo hold the expected types.
 */
#include "platform/async/NotificationCenter.h"
#include "vpn/types/ConnectionNotification.h"
#include "vpn/types/VPNType.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace kx;

// Only the exact raw values are accepted: case variants, the API name "ovpn" and the empty string
// give nullopt.
TEST(VPNTypeTest, RawValuesAreExactAndCaseSensitive)
{
    struct Case {
        const char *raw;
        std::optional<VPNType::Value> expected;
    } cases[] = {
        { "IKEv2", VPNType::ikev2 },
        { "OpenVPN", VPNType::openVPN },
        { "ikev2", std::nullopt },
        { "openvpn", std::nullopt },
        { "ovpn", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        const auto type = VPNType::fromRawValue(QString::fromUtf8(c.raw));
        ASSERT_EQ(type.has_value(), c.expected.has_value()) << c.raw;
        if (type) {
            EXPECT_EQ(VPNType::Value(*type), *c.expected) << c.raw;
        }
    }
    // allCases lists ikev2 first, then openVPN.
    EXPECT_EQ(VPNType::allCases(), (std::array<VPNType::Value, 2> { VPNType::ikev2, VPNType::openVPN }));
    EXPECT_EQ(VPNType(VPNType::ikev2).apiName(), "ikev2");
    // The API name differs from the raw value: "ovpn" here, against "OpenVPN" when parsing.
    EXPECT_EQ(VPNType(VPNType::openVPN).apiName(), "ovpn");
}

TEST(ConnectionNotificationTest, ObserversReadOnlyWellTypedObjects)
{
    QObject context;
    std::vector<Notification> seen;
    // Both names push into one vector, so seen keeps the order of the posts across names.
    for (const QString &name : { ConnectionNotification::connectVPNStatus, ConnectionNotification::completeVPN })
        NotificationCenter::shared().observe(name, &context, [&](const Notification &n) { seen.push_back(n); });

    auto &center = NotificationCenter::shared();
    center.post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connected));
    center.post(ConnectionNotification::connectVPNStatus, QVariant(QStringLiteral("connected")));
    center.post(ConnectionNotification::completeVPN, QVariant(true),
        { { ConnectionNotification::publicIPKey, QStringLiteral("203.0.113.7") } });
    center.post(ConnectionNotification::completeVPN, QVariant(true));
    center.post(ConnectionNotification::completeVPN, QVariant(QStringLiteral("true")),
        { { ConnectionNotification::publicIPKey, 42 } });
    // All five posts arrive, the badly typed ones too; they are filtered by the readers, not by
    // the center.
    ASSERT_EQ(seen.size(), 5u);

    EXPECT_EQ(ConnectionNotification::status(seen[0]), ConnectVPNStatus::connected);
    // A string "connected" is not a ConnectVPNStatus, so status gives nullopt.
    EXPECT_EQ(ConnectionNotification::status(seen[1]), std::nullopt);
    EXPECT_TRUE(ConnectionNotification::isSuccess(seen[2]));
    EXPECT_EQ(ConnectionNotification::publicIP(seen[2]), "203.0.113.7");
    EXPECT_TRUE(ConnectionNotification::isSuccess(seen[3]));
    // With no publicIP key, publicIP gives an empty string.
    EXPECT_EQ(ConnectionNotification::publicIP(seen[3]), "");
    // A string "true" is not a bool, and an int under publicIPKey is not a string, so both read as
    // failure and as empty.
    EXPECT_FALSE(ConnectionNotification::isSuccess(seen[4]));
    EXPECT_EQ(ConnectionNotification::publicIP(seen[4]), "");
}
