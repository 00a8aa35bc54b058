/*
 * Checks that OpenVPNConfig stores an absent encryption key as empty bytes and keeps a given key
 * unchanged. It also checks that each OpenVPNError factory yields its kind, its step where one is
 * passed, and its exact description text.
 */
#include "tunnel/settings/OpenVPNConfig.h"
#include "tunnel/settings/OpenVPNError.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(OpenVPNConfigTest, AbsentKeyIsKeptAsEmptyBytes)
{
    // Builds configurations that differ only in the key, so any difference in cryptionKey comes
    // from that argument.
    auto make = [](std::optional<QByteArray> key) {
        return OpenVPNConfig({
            .vpnName = QString(),
            .connectInfo = std::nullopt,
            .appName = QStringLiteral("KELDRIX"),
            .bundleID = QStringLiteral("net.example.App"),
            .baseURL = QStringLiteral("https://adm.example.net"),
            .cryptionKey = key,
            .os = OSPlatform::macOS,
            .isSystemextension = true,
            .isAutoConnect = true,
            .secAutoConnect = 0,
            .isDebugMode = false,
        });
    };
    // An absent key reads back as an empty QByteArray, while 32 given bytes come back unchanged.
    EXPECT_EQ(make(std::nullopt).cryptionKey, QByteArray());
    EXPECT_EQ(make(QByteArray(32, 'k')).cryptionKey, QByteArray(32, 'k'));
}

TEST(OpenVPNErrorTest, CarriesItsCaseStepAndExactText)
{
    // Each row pairs a factory's result with the kind, step and text it must carry.
    struct Case {
        OpenVPNError error;
        OpenVPNError::Kind kind;
        std::optional<OpenVPNStep> step;
        const char *text;
    } cases[] = {
        { OpenVPNError::notFoundManager(OpenVPNStep::config, OpenVPNError::managerNilText),
            OpenVPNError::Kind::notFoundManager, OpenVPNStep::config, "[OpenVPN] NETunnelProviderManager is nil" },
        { OpenVPNError::notFoundManager(OpenVPNStep::start, OpenVPNError::notFoundManagerText),
            OpenVPNError::Kind::notFoundManager, OpenVPNStep::start, "Not Found Manager" },
        { OpenVPNError::notFoundManager(OpenVPNStep::remove, OpenVPNError::notFoundManagersText),
            OpenVPNError::Kind::notFoundManager, OpenVPNStep::remove, "Not Found Managers" },
        { OpenVPNError::failMessaging(OpenVPNError::managerForMessagingText), OpenVPNError::Kind::failMessaging,
            std::nullopt, "Not Found Manager for Messaging" },
        { OpenVPNError::failMessaging(OpenVPNError::sessionForMessagingText), OpenVPNError::Kind::failMessaging,
            std::nullopt, "Not Found Session for Messaging" },
        { OpenVPNError::timeout(), OpenVPNError::Kind::timeout, std::nullopt, "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind) << c.text;
        EXPECT_EQ(c.error.step(), c.step) << c.text;
        // The description is compared as whole text, so any change in wording or letter case
        // fails.
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.text));
    }
}
