/*
 * Maps each C++ type to its JSON form through JsonCoding<T> specializations, each giving a
 * typeName for error text, a decode from a JsonDecoder and an encode into a JsonValue. Records
 * fall to the primary template and supply their own static decode and encode members. Decoding
 * runs top-down: decodeBody parses the bytes, then JsonDecoder::decode refuses a null unless the
 * type accepts one and dispatches to the specialization. Keyed and sequence decoding create child
 * decoders whose coding path grows by the key or by "Index n", and mismatches are thrown as
 * JsonDecodingError carrying that path.
 */
#pragma once

// JsonCoding<T>: how each type reads from and writes to the JSON tree, and the
// template bodies of JsonDecoder and JsonEncoder. Included by both headers.

#include "api/base/RawValue.h"
#include "api/json/Decimal.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "api/json/JsonReader.h"

#include <QList>
#include <QString>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <vector>

namespace kx {

namespace jsoncoding {

// Gives the kind name of the value actually met, used as the found part of type-mismatch errors.
inline std::string found(const JsonValue &value)
{
    return jsonKindName(value.kind());
}

/// Types whose decoding also takes a JSON null (it is theirs to read).
template <typename T> constexpr bool acceptsNull()
{
    // Read from a static member acceptsNull when the type declares one; decode checks both T and
    // JsonCoding<T>, which is how JsonCoding<JsonValue> lets a null through.
    if constexpr (requires { T::acceptsNull; })
        return T::acceptsNull;
    else
        return false;
}

// One bad item fails the whole sequence. A null item throws valueNotFound unless its type accepts
// null, and the error path ends in "Index 2" for the third item.
template <typename T> T decodeSequence(const JsonDecoder &decoder)
{
    const JsonValue &value = decoder.value();
    if (!value.isArray())
        throw JsonDecodingError::typeMismatch(decoder.codingPath(), "Array<Any>", found(value));
    T result;
    const auto &items = value.items();
    result.reserve(decltype(result.size())(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto path = decoder.codingPath();
        path.push_back("Index " + std::to_string(i));
        result.push_back(JsonDecoder(items[i], std::move(path)).template decode<typename T::value_type>());
    }
    return result;
}

template <typename T> JsonValue encodeSequence(const T &values)
{
    JsonValue array = JsonValue::array();
    for (const auto &item : values)
        array.append(toJson(item));
    return array;
}

} // namespace jsoncoding

/// Records: `static T decode(const JsonDecoder &)` and `JsonValue encode() const`.
template <typename T> struct JsonCoding {
    static std::string typeName() { return "Dictionary<String, Any>"; }
    static T decode(const JsonDecoder &decoder) { return T::decode(decoder); }
    static JsonValue encode(const T &value) { return value.encode(); }
};

template <> struct JsonCoding<bool> {
    static std::string typeName() { return "Bool"; }
    static bool decode(const JsonDecoder &decoder)
    {
        // Only JSON true and false pass; a number 0 or 1, or the string "true", is a type
        // mismatch.
        if (!decoder.value().isBool())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(decoder.value()));
        return decoder.value().boolValue();
    }
    static JsonValue encode(bool value) { return JsonValue(value); }
};

// Integers go through Decimal, so no precision is lost on the way. "3.0" becomes digits "30" with
// exponent -1 and toInt64 gives 3; in_range then checks the target type, so 40000 into
// std::int16_t fails.
template <std::integral I>
requires(!std::same_as<I, bool>) struct JsonCoding<I> {
    static std::string typeName() { return std::is_signed_v<I> ? "Int" : "UInt"; }
    static I decode(const JsonDecoder &decoder)
    {
        const JsonValue &value = decoder.value();
        if (!value.isNumber())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(value));
        // A whole number written with a fraction or exponent ("3.0", "1e2") is accepted.
        auto decimal = Decimal::fromString(value.numberText());
        auto whole = decimal ? decimal->toInt64() : std::nullopt;
        if (whole && std::in_range<I>(*whole))
            return I(*whole);
        // Values above the int64 maximum fail toInt64, so an unsigned target gets a second try
        // that parses plain digits directly. "18446744073709551615" passes here, while "1.8e19"
        // and "-1" still fail.
        if constexpr (std::is_unsigned_v<I>) {
            std::uint64_t big = 0;
            const auto &text = value.numberText();
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), big);
            if (ec == std::errc() && end == text.data() + text.size() && std::in_range<I>(big))
                return I(big);
        }
        throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "number does not fit in " + typeName());
    }
    static JsonValue encode(I value) { return JsonValue::number(std::to_string(value)); }
};

template <> struct JsonCoding<double> {
    static std::string typeName() { return "Double"; }
    static double decode(const JsonDecoder &decoder)
    {
        const JsonValue &value = decoder.value();
        if (!value.isNumber())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(value));
        // from_chars follows the JSON grammar in every locale (strtod would take the
        // process's decimal separator); a number beyond double range is unreadable.
        const std::string &text = value.numberText();
        double result = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(result))
            throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "number does not fit in Double");
        return result;
    }
    // to_chars without a format writes the shortest text that reads back to the same double, for
    // example 0.1 as "0.1". Large values can come out in exponent form such as "1e+100", which is
    // still a valid JSON number.
    static JsonValue encode(double value)
    {
        if (!std::isfinite(value))
            throw JsonEncodingError("a non-finite number cannot be written as JSON");
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return JsonValue::number(std::string(buffer, end));
    }
};

template <> struct JsonCoding<Decimal> {
    static std::string typeName() { return "Decimal"; }
    // Reads the number text straight into Decimal, so digits and scale survive exactly. fromString
    // fails when the exponent exceeds maxExponent, and that is reported as data corrupted.
    static Decimal decode(const JsonDecoder &decoder)
    {
        const JsonValue &value = decoder.value();
        if (!value.isNumber())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(value));
        auto decimal = Decimal::fromString(value.numberText());
        if (!decimal)
            throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "number out of the range of Decimal");
        return *decimal;
    }
    // Written in plain notation, so digits "1" with exponent 1024 becomes a text of 1025
    // characters.
    static JsonValue encode(const Decimal &value) { return JsonValue::number(value.toString()); }
};

template <> struct JsonCoding<std::string> {
    static std::string typeName() { return "String"; }
    static std::string decode(const JsonDecoder &decoder)
    {
        // A JSON number is not turned into text; only string values pass.
        if (!decoder.value().isString())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(decoder.value()));
        return decoder.value().stringValue();
    }
    static JsonValue encode(const std::string &value) { return JsonValue(value); }
};

template <> struct JsonCoding<QString> {
    static std::string typeName() { return "String"; }
    static QString decode(const JsonDecoder &decoder)
    {
        return QString::fromStdString(JsonCoding<std::string>::decode(decoder));
    }
    static JsonValue encode(const QString &value) { return JsonValue(value); }
};

template <> struct JsonCoding<JsonValue> {
    static constexpr bool acceptsNull = true;
    static std::string typeName() { return "Any"; }
    // Returns the raw subtree as it is, null included, since acceptsNull lets a null reach here.
    static JsonValue decode(const JsonDecoder &decoder) { return decoder.value(); }
    static JsonValue encode(const JsonValue &value) { return value; }
};

template <RawValueEnum E> struct JsonCoding<E> {
    static std::string typeName() { return "String"; }
    static E decode(const JsonDecoder &decoder)
    {
        const JsonValue &value = decoder.value();
        if (!value.isString())
            throw JsonDecodingError::typeMismatch(decoder.codingPath(), typeName(), jsoncoding::found(value));
        // Text that fromRawValue does not map is reported as data corrupted rather than as a type
        // mismatch.
        auto result = fromRawValue<E>(std::string_view(value.stringValue()));
        if (!result)
            throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "text is not one of the raw values");
        return *result;
    }
    static JsonValue encode(E value) { return JsonValue(std::string(rawValueView(value))); }
};

template <typename T> struct JsonCoding<std::vector<T>> {
    static std::string typeName() { return "Array<Any>"; }
    static std::vector<T> decode(const JsonDecoder &decoder)
    {
        return jsoncoding::decodeSequence<std::vector<T>>(decoder);
    }
    static JsonValue encode(const std::vector<T> &value) { return jsoncoding::encodeSequence(value); }
};

template <typename T> struct JsonCoding<QList<T>> {
    static std::string typeName() { return "Array<Any>"; }
    static QList<T> decode(const JsonDecoder &decoder) { return jsoncoding::decodeSequence<QList<T>>(decoder); }
    static JsonValue encode(const QList<T> &value) { return jsoncoding::encodeSequence(value); }
};

// The specialization is picked from the static type of the argument.
template <typename T> JsonValue toJson(const T &value)
{
    return JsonCoding<T>::encode(value);
}

template <typename T> T JsonDecoder::decode() const
{
    // The null check comes first, so a null where an Int is expected reports valueNotFound with
    // the type name instead of a type mismatch.
    if (m_value->isNull() && !jsoncoding::acceptsNull<T>() && !jsoncoding::acceptsNull<JsonCoding<T>>())
        throw JsonDecodingError::valueNotFound(m_path, JsonCoding<T>::typeName());
    return JsonCoding<T>::decode(*this);
}

template <typename T> T JsonDecoder::decodeBody(const QByteArray &body)
{
    // The whole body is parsed first, so bytes that are not JSON fail in JsonReader::parse before
    // any type is looked at; the tree lives only for this call.
    const JsonValue tree = JsonReader::parse(body);
    return JsonDecoder(tree).decode<T>();
}

template <typename T> T JsonKeyedDecoder::decode(std::string_view key) const
{
    // A missing key throws keyNotFound at this object's path. A key that is present but null goes
    // on and throws valueNotFound unless T accepts null.
    const JsonValue *member = m_object->find(key);
    if (!member)
        throw JsonDecodingError::keyNotFound(m_path, std::string(key));
    return JsonDecoder(*member, childPath(key)).decode<T>();
}

template <typename T> std::optional<T> JsonKeyedDecoder::decodeIfPresent(std::string_view key) const
{
    // Missing and null both give nullopt, even for JsonValue, which would otherwise decode a null.
    // A present value of the wrong type still throws.
    const JsonValue *member = m_object->find(key);
    if (!member || member->isNull())
        return std::nullopt;
    return JsonDecoder(*member, childPath(key)).decode<T>();
}

} // namespace kx
