#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// The sub-ID and device of a session: the body of the terminate call and the query of the restart call.
struct SubIDDeviceDataModel {
    QString subID;
    QString deviceID;

    static constexpr const char *subIDKey = "subId";
    static constexpr const char *deviceIDKey = "deviceId";

    JsonValue encode() const;
};

} // namespace kx
