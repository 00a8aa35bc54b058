#pragma once

// Encoding records to ordered JSON objects.
//
//   JsonValue SubIDDeviceDataModel::encode() const
//   {
//       JsonEncoder e;
//       e.encode("subId", subID);
//       e.encodeIfPresent("deviceId", deviceID);   // left out when absent
//       return std::move(e).value();
//   }
//
// Members come out in the order they were encoded. toJson(value) encodes any
// encodable value; JsonWriter turns the result into bytes. A double that is
// not finite raises JsonEncodingError.

#include "api/json/JsonValue.h"

#include <optional>
#include <string_view>

namespace kx {

template <typename T> struct JsonCoding;

template <typename T> JsonValue toJson(const T &value);

class JsonEncoder {
public:
    template <typename T> JsonEncoder &encode(std::string_view key, const T &value)
    {
        m_value.insert(std::string(key), toJson(value));
        return *this;
    }

    template <typename T> JsonEncoder &encodeIfPresent(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            encode(key, *value);
        return *this;
    }

    const JsonValue &value() const & { return m_value; }
    JsonValue value() && { return std::move(m_value); }

private:
    JsonValue m_value = JsonValue::object();
};

} // namespace kx

#include "api/json/JsonCoding.h"
