/*
 * Checks the wire form of property values and tunnel profiles. Each value is encoded as a JSON
 * object with one key naming its type: string, integer, real, boolean, data (base64), array or
 * dictionary. Arrays and dictionaries encode their elements the same way. Decoding restores the
 * type, with plain ints widened to 64-bit. Malformed values are refused with a badRequest
 * PlatformError, and encoding refuses integers above 2^53 and unsupported types. TunnelProfile
 * must also reject fields of the wrong type and survive a round trip unchanged.
 */
#include "platform/hostlink/PropertyCodec.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/TunnelProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;

namespace {

// The value is read as the first element of a wrapping array, so a bare string such as "S1" parses
// like an object.
QJsonValue parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

TEST(PropertyCodecTest, ValuesKeepTheirTypeAcrossTheWire)
{
    struct Case {
        const char *name;
        QVariant value;
        const char *wire;
        QMetaType::Type decodedType;
    };
    // The int 7 decodes as LongLong but must still compare equal to the original. 2^53
    // (9007199254740992) is the largest integer accepted, and 2^53 + 1 is refused by encode below.
    // The two bytes 00 FF encode as "AP8=".
    const Case cases[] = {
        { "text", QStringLiteral("S1"), R"({"string":"S1"})", QMetaType::QString },
        { "empty text", QString(), R"({"string":""})", QMetaType::QString },
        { "integer", QVariant::fromValue<qint64>(-3), R"({"integer":-3})", QMetaType::LongLong },
        { "int widens", 7, R"({"integer":7})", QMetaType::LongLong },
        { "largest exact integer", QVariant::fromValue<qint64>(qint64(1) << 53), R"({"integer":9007199254740992})",
            QMetaType::LongLong },
        { "real", 1.5, R"({"real":1.5})", QMetaType::Double },
        { "true", true, R"({"boolean":true})", QMetaType::Bool },
        { "bytes", QByteArray("\x00\xff", 2), R"({"data":"AP8="})", QMetaType::QByteArray },
        { "empty bytes", QByteArray(), R"({"data":""})", QMetaType::QByteArray },
        { "list", QVariantList { QStringLiteral("a"), true }, R"({"array":[{"string":"a"},{"boolean":true}]})",
            QMetaType::QVariantList },
        { "map", QVariantMap { { QStringLiteral("k"), QByteArray("x") } }, R"({"dictionary":{"k":{"data":"eA=="}}})",
            QMetaType::QVariantMap },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = PropertyCodec::encode(c.value);
        EXPECT_EQ(encoded, parse(c.wire));
        const auto decoded = PropertyCodec::decode(encoded);
        // Checks the decoded type separately, since equal-comparing variants may hide a type
        // change.
        EXPECT_EQ(decoded.typeId(), c.decodedType);
        EXPECT_EQ(decoded, c.value);
    }
}

TEST(PropertyCodecTest, MalformedValuesAreRefused)
{
    // 1e300 has no fractional part but lies beyond the 64-bit integer range. Every element of an
    // array needs its own type tag too.
    const char *cases[] = {
        R"("S1")", // untyped
        R"({"string":1})", // mistyped
        R"({"integer":1.5})", // fraction
        R"({"integer":1e300})", // out of range
        R"({"data":"not base64!"})", R"({"boolean":"true"})",
        R"({"string":"a","integer":1})", // two tags
        R"({"date":"2026-01-01"})", // unknown type
        R"({"array":[1]})", // untyped element
    };
    for (const char *wire : cases) {
        SCOPED_TRACE(wire);
        try {
            PropertyCodec::decode(parse(wire));
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError &error) {
            EXPECT_TRUE(error.is(HostError::domain, HostError::badRequest));
        }
    }
    EXPECT_THROW(PropertyCodec::encode(QVariant::fromValue<qint64>((qint64(1) << 53) + 1)), PlatformError);
    // Dates have no type tag on the wire, so encode refuses them.
    EXPECT_THROW(PropertyCodec::encode(QVariant(QDateTime::currentDateTime())), PlatformError);
}

TEST(PropertyCodecTest, ProfileFieldsOfTheWrongTypeAreRefused)
{
    // Each case breaks one field, such as a non-boolean enabled, a dictionary in place of a rule
    // list, an unknown rule action or interface type, or a configuration field of the wrong type.
    const char *cases[] = {
        R"({"enabled":"yes"})",
        R"({"localizedDescription":5})",
        R"({"onDemandRules":{}})",
        R"({"onDemandRules":[{"action":"connect","interfaceTypeMatch":9}]})",
        R"({"onDemandRules":[{"action":"dance","interfaceTypeMatch":0}]})",
        R"({"protocolConfiguration":{"username":1}})",
        R"({"protocolConfiguration":{"providerConfiguration":{"subID":"S1"}}})",
        R"({"protocolConfiguration":{"includeAllNetworks":1}})",
    };
    for (const char *wire : cases) {
        SCOPED_TRACE(wire);
        EXPECT_THROW(TunnelProfile::fromJson(QJsonDocument::fromJson(wire).object()), PlatformError);
    }
    // Absent optional parts stay absent, and a round trip changes nothing.
    const auto bare = TunnelProfile::fromJson(QJsonObject {});
    EXPECT_FALSE(bare.localizedDescription);
    EXPECT_FALSE(bare.protocolConfiguration);
    TunnelProfile full;
    full.identifier = QStringLiteral("0b3a3f7e-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
    full.localizedDescription = QStringLiteral("S1");
    full.onDemandRules = { OnDemandRule { OnDemandRule::Action::ignore, OnDemandRule::wifi } };
    full.protocolConfiguration = TunnelProviderProtocol {};
    // A configuration that is present with an empty username must come back equal after `toJson`
    // and `fromJson`.
    full.protocolConfiguration->username = QString();
    EXPECT_EQ(TunnelProfile::fromJson(full.toJson()), full);
}

} // namespace
