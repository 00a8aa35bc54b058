/*
 * Checks how ProviderConfig::read turns a provider configuration map and a server address into an
 * optional configuration. The subID, appName, baseURL and os entries, the map itself and the
 * server address are all required, and wrong types or missing values yield no configuration. The
 * optional entries fall back to defaults when they are absent or have the wrong type. Each failure
 * logs a line through the callback passed to read. The MainBundle case checks how the process-wide
 * bundle identifier maps to the shared store directory and to the app group base.
 */
#include "tunnel/config/ProviderConfig.h"

#include "tunnel/config/MainBundle.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Every key with a correctly typed value; the other cases start from this map and change one
// entry.
QVariantMap fullConfiguration()
{
    return {
        { ProviderConfig::subIDKey, QStringLiteral("SUB-1") },
        { ProviderConfig::secAutoConnectKey, 30 },
        { ProviderConfig::isDebugModeKey, true },
        { ProviderConfig::isSystemextensionKey, true },
        { ProviderConfig::baseURLKey, QStringLiteral("https://adm.example.net") },
        { ProviderConfig::cryptionKeyKey, QByteArray(32, '\x07') },
        { ProviderConfig::appNameKey, QStringLiteral("KELDRIX") },
        { ProviderConfig::osKey, QStringLiteral("mac") },
    };
}

// The map is taken by value, so each case gets its own copy; insert replaces the value already
// stored under the key.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

// Also works on a copy, so the shared full map stays intact for the next case.
QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

} // namespace

TEST(ProviderConfigTest, FullConfigurationIsReadFieldByField)
{
    // The second argument becomes serverAddress unchanged; it is not one of the map's keys.
    const auto config = ProviderConfig::read(fullConfiguration(), QStringLiteral("198.51.100.4"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->subID, "SUB-1");
    EXPECT_EQ(config->secAutoConnect, 30);
    EXPECT_TRUE(config->isDebugMode);
    EXPECT_TRUE(config->isSystemextension);
    EXPECT_EQ(config->baseURL, "https://adm.example.net");
    EXPECT_EQ(config->cryptionKey, QByteArray(32, '\x07'));
    EXPECT_EQ(config->appName, "KELDRIX");
    EXPECT_EQ(config->os, OSPlatform::macOS);
    EXPECT_EQ(config->serverAddress, "198.51.100.4");
}

TEST(ProviderConfigTest, MinimalConfigurationTakesTheDefaults)
{
    const QVariantMap minimal { { ProviderConfig::subIDKey, QStringLiteral("SUB-1") },
        { ProviderConfig::appNameKey, QStringLiteral("KELDRIX") },
        { ProviderConfig::baseURLKey, QStringLiteral("https://adm.example.net") },
        { ProviderConfig::osKey, QStringLiteral("mac") } };
    // An empty server address still counts as given, unlike the nullopt address tested below.
    const auto config = ProviderConfig::read(minimal, QString());
    ASSERT_TRUE(config.has_value());
    EXPECT_FALSE(config->isDebugMode);
    EXPECT_FALSE(config->isSystemextension);
    EXPECT_EQ(config->secAutoConnect, 0);
    EXPECT_EQ(config->cryptionKey, std::nullopt);
    EXPECT_EQ(config->serverAddress, "");
}

// Each optional value must have its exact type, with no conversion. The text "true" and the number
// 1 are not Booleans. The texts "30", true and 2.5 are not integers, so the time-out becomes 0. A
// text key gives no key at all, while an empty QByteArray is still a key.
TEST(ProviderConfigTest, OptionalValuesOfTheWrongTypeFallBackToDefaults)
{
    struct Case {
        const char *name;
        QVariantMap configuration;
        bool isDebugMode;
        bool isSystemextension;
        std::int64_t secAutoConnect;
        std::optional<QByteArray> cryptionKey;
    } cases[] = {
        { "debug flag as text", with(fullConfiguration(), ProviderConfig::isDebugModeKey, QStringLiteral("true")),
            false, true, 30, QByteArray(32, '\x07') },
        { "debug flag as number", with(fullConfiguration(), ProviderConfig::isDebugModeKey, 1), false, true, 30,
            QByteArray(32, '\x07') },
        { "extension flag as text",
            with(fullConfiguration(), ProviderConfig::isSystemextensionKey, QStringLiteral("1")), true, false, 30,
            QByteArray(32, '\x07') },
        { "time-out as text", with(fullConfiguration(), ProviderConfig::secAutoConnectKey, QStringLiteral("30")), true,
            true, 0, QByteArray(32, '\x07') },
        { "time-out as Boolean", with(fullConfiguration(), ProviderConfig::secAutoConnectKey, true), true, true, 0,
            QByteArray(32, '\x07') },
        { "time-out as fraction", with(fullConfiguration(), ProviderConfig::secAutoConnectKey, 2.5), true, true, 0,
            QByteArray(32, '\x07') },
        { "64-bit time-out", with(fullConfiguration(), ProviderConfig::secAutoConnectKey, qint64(5'000'000'000)), true,
            true, 5'000'000'000, QByteArray(32, '\x07') },
        { "key as text", with(fullConfiguration(), ProviderConfig::cryptionKeyKey, QStringLiteral("AAAA")), true, true,
            30, std::nullopt },
        { "empty key bytes are kept", with(fullConfiguration(), ProviderConfig::cryptionKeyKey, QByteArray()), true,
            true, 30, QByteArray() },
    };
    for (const Case &c : cases) {
        const auto config = ProviderConfig::read(c.configuration, QStringLiteral("198.51.100.4"));
        ASSERT_TRUE(config.has_value()) << c.name;
        EXPECT_EQ(config->isDebugMode, c.isDebugMode) << c.name;
        EXPECT_EQ(config->isSystemextension, c.isSystemextension) << c.name;
        EXPECT_EQ(config->secAutoConnect, c.secAutoConnect) << c.name;
        EXPECT_EQ(config->cryptionKey, c.cryptionKey) << c.name;
    }
}

// Any missing or mistyped required value gives nullopt. The last log line tells the two failures
// apart: "config Need" when the whole map is absent, and "Need Setting" for everything else,
// including a missing server address.
TEST(ProviderConfigTest, MissingOrMistypedRequiredValuesGiveNoConfiguration)
{
    struct Case {
        const char *name;
        std::optional<QVariantMap> configuration;
        std::optional<QString> serverAddress;
    } cases[] = {
        { "no provider configuration", std::nullopt, QStringLiteral("198.51.100.4") },
        { "empty provider configuration", QVariantMap(), QStringLiteral("198.51.100.4") },
        { "no server address", fullConfiguration(), std::nullopt },
        { "no sub-ID", without(fullConfiguration(), ProviderConfig::subIDKey), QStringLiteral("198.51.100.4") },
        { "no application name", without(fullConfiguration(), ProviderConfig::appNameKey), QStringLiteral("x") },
        { "no base URL", without(fullConfiguration(), ProviderConfig::baseURLKey), QStringLiteral("x") },
        { "no platform", without(fullConfiguration(), ProviderConfig::osKey), QStringLiteral("x") },
        { "sub-ID as number", with(fullConfiguration(), ProviderConfig::subIDKey, 17), QStringLiteral("x") },
        { "base URL as bytes", with(fullConfiguration(), ProviderConfig::baseURLKey, QByteArray("https://a")),
            QStringLiteral("x") },
        { "platform MAC", with(fullConfiguration(), ProviderConfig::osKey, QStringLiteral("MAC")),
            QStringLiteral("x") },
        { "platform macOS", with(fullConfiguration(), ProviderConfig::osKey, QStringLiteral("macOS")),
            QStringLiteral("x") },
        { "platform with space", with(fullConfiguration(), ProviderConfig::osKey, QStringLiteral("mac ")),
            QStringLiteral("x") },
        { "platform empty", with(fullConfiguration(), ProviderConfig::osKey, QString()), QStringLiteral("x") },
    };
    for (const Case &c : cases) {
        QStringList lines;
        EXPECT_EQ(
            ProviderConfig::read(c.configuration, c.serverAddress, [&](const QString &l) { lines << l; }), std::nullopt)
            << c.name;
        // Each failure must log at least one line, so lines.back() is defined.
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines.back(),
            c.configuration ? "!!!!PacketTunnelProvider - startTunnel - Need Setting"
                            : "!!!!PacketTunnelProvider - startTunnel - config Need")
            << c.name;
    }
}

// "ios" is the other accepted platform word, next to "mac" in the full map.
TEST(ProviderConfigTest, PlatformIsExactlyIosOrMac)
{
    const auto ios = ProviderConfig::read(
        with(fullConfiguration(), ProviderConfig::osKey, QStringLiteral("ios")), QStringLiteral("x"));
    ASSERT_TRUE(ios.has_value());
    EXPECT_EQ(ios->os, OSPlatform::iOS);
}

// With a time-out present the only line logged is its value. Without the key nothing is logged, so
// the default of 0 is never reported.
TEST(ProviderConfigTest, AutoConnectSecondsAreLoggedOnlyWhenGiven)
{
    QStringList lines;
    ProviderConfig::read(fullConfiguration(), QStringLiteral("x"), [&](const QString &l) { lines << l; });
    EXPECT_EQ(lines, QStringList { "!!!! IS AUTO CONNECT Seconde: 30" });
    lines.clear();
    ProviderConfig::read(without(fullConfiguration(), ProviderConfig::secAutoConnectKey), QStringLiteral("x"),
        [&](const QString &l) { lines << l; });
    EXPECT_TRUE(lines.isEmpty());
}

// An identifier ending in ".systemextension" loses that suffix and keeps the rest for both names.
// Otherwise the directory name is the identifier unchanged, and the group base drops its last
// dot-separated part: "a.b.c" gives "a.b", and "single" gives an empty text.
TEST(MainBundleTest, ApplicationAndExtensionShareOneDirectoryName)
{
    struct Case {
        const char *identifier;
        const char *sharedDirectory;
        const char *groupBase;
    } cases[] = {
        { "a.b.c.systemextension", "a.b.c", "a.b.c" },
        { "net.ZORVENTIAL.KELDRIXforMac.systemextension", "net.ZORVENTIAL.KELDRIXforMac",
            "net.ZORVENTIAL.KELDRIXforMac" },
        { "a.b.c", "a.b.c", "a.b" },
        { "single", "single", "" },
        { "", "", "" },
    };
    for (const Case &c : cases) {
        MainBundle::setIdentifier(QString::fromUtf8(c.identifier));
        EXPECT_EQ(sharedStoreDirectoryName(), c.sharedDirectory) << c.identifier;
        EXPECT_EQ(appGroupBaseIdentifier(), c.groupBase) << c.identifier;
    }
    // The identifier is state shared by the whole process, so it is cleared to keep later tests
    // from seeing the last case's value.
    MainBundle::setIdentifier(QString());
}
