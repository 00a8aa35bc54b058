/*
 * Implements the typed accessors, lookup and editing of the variant-backed JSON tree. Each
 * accessor checks the variant's active alternative with get_if and hands back a reference into it,
 * or calls wrongKind, which throws std::logic_error. find and insert scan an object's member
 * vector linearly, which keeps the members in order.
 */
#include "api/json/JsonValue.h"

#include <stdexcept>

namespace kx {

namespace {
[[noreturn]] void wrongKind(const char *wanted, JsonValue::Kind have)
{
    // The message reads, for example, "JSON value is string, not a number".
    throw std::logic_error(std::string("JSON value is ") + jsonKindName(have) + ", not " + wanted);
}
} // namespace

// The text is stored exactly as given, with no syntax check, and JsonWriter later writes it out
// verbatim.
JsonValue JsonValue::number(std::string text)
{
    JsonValue value;
    value.m_data = Number { std::move(text) };
    return value;
}

JsonValue JsonValue::integer(std::int64_t value)
{
    // For example, -42 is stored as the text "-42".
    return number(std::to_string(value));
}

bool JsonValue::boolValue() const
{
    if (auto *v = std::get_if<bool>(&m_data))
        return *v;
    // wrongKind never returns, so this function needs no return after it.
    wrongKind("a Boolean", kind());
}

const std::string &JsonValue::numberText() const
{
    if (auto *v = std::get_if<Number>(&m_data))
        return v->text;
    wrongKind("a number", kind());
}

const std::string &JsonValue::stringValue() const
{
    if (auto *v = std::get_if<std::string>(&m_data))
        return *v;
    wrongKind("a string", kind());
}

const JsonValue::Array &JsonValue::items() const
{
    if (auto *v = std::get_if<Array>(&m_data))
        return *v;
    wrongKind("an array", kind());
}

JsonValue::Array &JsonValue::items()
{
    if (auto *v = std::get_if<Array>(&m_data))
        return *v;
    wrongKind("an array", kind());
}

const JsonValue::Object &JsonValue::members() const
{
    if (auto *v = std::get_if<Object>(&m_data))
        return *v;
    wrongKind("an object", kind());
}

JsonValue::Object &JsonValue::members()
{
    if (auto *v = std::get_if<Object>(&m_data))
        return *v;
    wrongKind("an object", kind());
}

const JsonValue *JsonValue::find(std::string_view key) const
{
    auto *object = std::get_if<Object>(&m_data);
    // A value that is not an object gives nullptr here instead of throwing, unlike members().
    if (!object)
        return nullptr;
    // The scan runs backwards, so with {"a":1,"a":2} the second member, 2, is found.
    for (auto it = object->rbegin(); it != object->rend(); ++it) {
        if (it->first == key)
            return &it->second;
    }
    return nullptr;
}

JsonValue *JsonValue::find(std::string_view key)
{
    // The const_cast is sound because this overload is called only on a non-const object.
    return const_cast<JsonValue *>(std::as_const(*this).find(key));
}

void JsonValue::insert(std::string key, JsonValue value)
{
    // members() throws std::logic_error when this value is not an object.
    auto &object = members();
    // The first member with the key is replaced, and it keeps its position.
    for (auto &member : object) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    object.emplace_back(std::move(key), std::move(value));
}

void JsonValue::append(JsonValue value)
{
    items().push_back(std::move(value));
}

const char *jsonKindName(JsonValue::Kind kind)
{
    switch (kind) {
    case JsonValue::Kind::null:
        return "null";
    case JsonValue::Kind::boolean:
        return "boolean";
    case JsonValue::Kind::number:
        return "number";
    case JsonValue::Kind::string:
        return "string";
    case JsonValue::Kind::array:
        return "array";
    case JsonValue::Kind::object:
        return "object";
    }
    // Reached only for a Kind value outside the enumerators.
    return "unknown";
}

} // namespace kx
