/*
 * Converts QVariant property values into tagged JSON objects and back, recursing through arrays
 * and dictionaries. encode picks the tag from the variant's type id and widens every integer type
 * to qint64. decode demands an object with exactly one key whose inner JSON type fits that key.
 * Both fail through refuse with a badRequest PlatformError, so one bad leaf fails the whole value
 * or map.
 */
#include "platform/hostlink/PropertyCodec.h"

#include "platform/hostlink/PlatformError.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace kx::hostlink {

namespace {
const QString kString = QStringLiteral("string");
const QString kInteger = QStringLiteral("integer");
const QString kReal = QStringLiteral("real");
const QString kBoolean = QStringLiteral("boolean");
const QString kData = QStringLiteral("data");
const QString kArray = QStringLiteral("array");
const QString kDictionary = QStringLiteral("dictionary");

// Integers beyond this cannot pass through a JSON number without loss.
constexpr qint64 kExactIntegerLimit = qint64(1) << 53;

[[noreturn]] void refuse(const QString &what)
{
    throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("property value: ") + what);
}

QJsonValue encodeInteger(qint64 value)
{
    // The limit itself is accepted: 9007199254740992 (2^53) passes, and 2^53 + 1 is refused.
    if (value > kExactIntegerLimit || value < -kExactIntegerLimit)
        refuse(QStringLiteral("integer out of range"));
    return QJsonObject { { kInteger, value } };
}
} // namespace

QJsonValue PropertyCodec::encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QJsonObject { { kString, value.toString() } };
    case QMetaType::Bool:
        return QJsonObject { { kBoolean, value.toBool() } };
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        // Each of these types fits in qint64, so toLongLong keeps the value exactly before the
        // range check.
        return encodeInteger(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // These unsigned types can exceed qint64, so they are checked before the cast. Casting
        // 2^64 - 1 would give -1, which encodeInteger would accept.
        if (value.toULongLong() > quint64(kExactIntegerLimit))
            refuse(QStringLiteral("integer out of range"));
        return encodeInteger(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and the infinities have no JSON number form.
        if (!std::isfinite(value.toDouble()))
            refuse(QStringLiteral("real not finite"));
        return QJsonObject { { kReal, value.toDouble() } };
    case QMetaType::QByteArray:
        return QJsonObject { { kData, QString::fromLatin1(value.toByteArray().toBase64()) } };
    case QMetaType::QStringList:
    // A QStringList is encoded as an array of strings, so it decodes back as a QVariantList, not a
    // QStringList.
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto &item : value.toList())
            array.append(encode(item));
        return QJsonObject { { kArray, array } };
    }
    case QMetaType::QVariantMap:
        return QJsonObject { { kDictionary, encodeMap(value.toMap()) } };
    default:
        // refuse never returns, so no value is needed after it. A QDateTime, for example, ends
        // here.
        refuse(QStringLiteral("unsupported type ") + QString::fromLatin1(value.typeName()));
    }
}

QJsonObject PropertyCodec::encodeMap(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), encode(it.value()));
    return object;
}

QVariant PropertyCodec::decode(const QJsonValue &value)
{
    // Both a bare "a" and {"string": "a", "integer": 1} are refused here.
    if (!value.isObject() || value.toObject().size() != 1)
        refuse(QStringLiteral("not a typed value"));
    const auto object = value.toObject();
    const auto type = object.begin().key();
    const auto inner = object.begin().value();
    if (type == kString && inner.isString())
        return inner.toString();
    if (type == kBoolean && inner.isBool())
        return inner.toBool();
    if (type == kInteger && inner.isDouble()) {
        const double number = inner.toDouble();
        // 3.0 passes as 3, while 3.5 and 1e300 are refused.
        if (number != std::floor(number) || std::fabs(number) > double(kExactIntegerLimit))
            refuse(QStringLiteral("integer expected"));
        // Every integer decodes as qint64, even one encoded from an int, so a round trip keeps the
        // value but not the type id.
        return QVariant::fromValue<qint64>(inner.toInteger());
    }
    if (type == kReal && inner.isDouble())
        return inner.toDouble();
    if (type == kData && inner.isString()) {
        auto decoded
            = QByteArray::fromBase64Encoding(inner.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            refuse(QStringLiteral("bad base64"));
        return *decoded;
    }
    if (type == kArray && inner.isArray()) {
        QVariantList list;
        for (const auto &item : inner.toArray())
            list.append(decode(item));
        return list;
    }
    if (type == kDictionary && inner.isObject())
        return decodeMap(inner.toObject());
    // A known tag with the wrong inner type, such as {"integer": "5"}, also lands here.
    refuse(QStringLiteral("unknown or mistyped value ") + type);
}

QVariantMap PropertyCodec::decodeMap(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), decode(it.value()));
    return map;
}

} // namespace kx::hostlink
