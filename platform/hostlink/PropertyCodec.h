#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

namespace kx::hostlink {

/// Property-list values on the wire. JSON alone cannot tell bytes from text
/// or an integer from a real, so every value is an object with one key naming
/// its type: {"string": "S1"}, {"integer": 0}, {"real": 1.5},
/// {"boolean": true}, {"data": "<base64>"}, {"array": [values]},
/// {"dictionary": {key: value}}.
///
/// In memory the values are QVariants of QString, qint64, double, bool,
/// QByteArray, QVariantList and QVariantMap.
class PropertyCodec {
public:
    /// Throws PlatformError (HostError::badRequest) for a value of another type.
    static QJsonValue encode(const QVariant &value);
    static QJsonObject encodeMap(const QVariantMap &map);

    /// Throws PlatformError (HostError::badRequest) for anything but the forms above.
    static QVariant decode(const QJsonValue &value);
    static QVariantMap decodeMap(const QJsonObject &object);
};

} // namespace kx::hostlink
