#pragma once

// Decoding records from the JSON tree, with the web API's safe reads.
//
// A record decodes itself through a static `decode` that opens its keyed
// container and reads members by their wire keys:
//
//   struct ServiceModel {
//       qint64 no = 0;
//       QString subID;
//       static ServiceModel decode(const JsonDecoder &decoder)
//       {
//           auto c = decoder.container();                 // not an object: a plain decoding error
//           ServiceModel m;
//           m.subID = c.safeDecode<QString>("subId");      // required, failures -> APIClientError
//           m.no = c.safeDecodeIfPresent<qint64>("no").value_or(0);  // optional
//           return m;
//       }
//   };
//
// Plain reads (`decode`, `decodeIfPresent`) raise JsonDecodingError, as the
// ordinary decoder does; safe reads (`safeDecode`, `safeDecodeIfPresent`) map a
// missing key, a null or a value of the wrong kind to
// APIClientError::decodingFailed(field, reason) and an unreadable value to
// APIClientError::invalidData, and pass an APIClientError from a nested record
// on unchanged, so the innermost failing key is reported.
//
// Types that decode: bool, integers, double, QString, std::string, Decimal,
// JsonValue, AnyDecodable, enumerations with RawValues, std::vector / QList of
// these, and every type with `static T decode(const JsonDecoder &)`.
// Whole bodies: JsonDecoder::decodeBody<T>(bytes) (parse errors come out as JsonParseError).

#include "api/json/JsonDecodingError.h"
#include "api/json/JsonValue.h"

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

class JsonKeyedDecoder;

/// How a type reads from and writes to JSON; specialised for the built-in types,
/// and for records through their static `decode` and member `encode`.
template <typename T> struct JsonCoding;

class JsonDecoder {
public:
    using CodingPath = JsonDecodingError::CodingPath;

    explicit JsonDecoder(const JsonValue &value, CodingPath path = {})
        : m_value(&value)
        , m_path(std::move(path))
    { }

    const JsonValue &value() const { return *m_value; }
    const CodingPath &codingPath() const { return m_path; }

    /// The keyed view of an object; a null or non-object value is a plain decoding error.
    JsonKeyedDecoder container() const;

    /// Decodes this value as T (plain).
    template <typename T> T decode() const;

    /// Parses `body` and decodes its top-level value as T.
    template <typename T> static T decodeBody(const QByteArray &body);

private:
    const JsonValue *m_value;
    CodingPath m_path;
};

class JsonKeyedDecoder {
public:
    using CodingPath = JsonDecodingError::CodingPath;

    JsonKeyedDecoder(const JsonValue &object, CodingPath path)
        : m_object(&object)
        , m_path(std::move(path))
    { }

    bool contains(std::string_view key) const { return m_object->find(key) != nullptr; }
    const CodingPath &codingPath() const { return m_path; }

    /// Plain required read: the decoder's own errors.
    template <typename T> T decode(std::string_view key) const;
    /// Plain optional read: no value for an absent key or null.
    template <typename T> std::optional<T> decodeIfPresent(std::string_view key) const;

    /// Safe required read (see the head of this file).
    template <typename T> T safeDecode(std::string_view key) const
    {
        try {
            return decode<T>(key);
        } catch (...) {
            rethrowSafely(std::current_exception(), true);
        }
    }

    /// Safe optional read: no value for an absent key or null; other failures as safeDecode,
    /// except that a key missing inside the value is invalidData.
    template <typename T> std::optional<T> safeDecodeIfPresent(std::string_view key) const
    {
        try {
            return decodeIfPresent<T>(key);
        } catch (...) {
            rethrowSafely(std::current_exception(), false);
        }
    }

private:
    [[noreturn]] static void rethrowSafely(std::exception_ptr error, bool required);
    CodingPath childPath(std::string_view key) const;

    const JsonValue *m_object;
    CodingPath m_path;
};

} // namespace kx

#include "api/json/JsonCoding.h"
