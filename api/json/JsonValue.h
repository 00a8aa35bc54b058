#pragma once

// The JSON value tree of the web-API layer.
//
// Numbers keep the exact text they were read with, so amounts pass through
// without ever touching floating point; objects keep their members in the
// order they were read or inserted. Read a tree with JsonReader, write it
// with JsonWriter, map it to records with JsonDecoder / JsonEncoder.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kx {

class JsonValue {
public:
    enum class Kind { null, boolean, number, string, array, object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Object = std::vector<Member>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) { }
    JsonValue(bool value)
        : m_data(value)
    { }
    /// Whole numbers become JSON numbers (not Booleans, which a plain conversion would give).
    template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) JsonValue(I value)
        : m_data(Number { std::to_string(value) })
    { }
    /// Floating point goes through toJson(), which refuses values JSON cannot carry.
    template <typename F>
    requires std::is_floating_point_v<F> JsonValue(F)
    = delete;
    JsonValue(std::string text)
        : m_data(std::move(text))
    { }
    JsonValue(const char *text)
        : m_data(std::string(text))
    { }
    JsonValue(const QString &text)
        : m_data(text.toStdString())
    { }
    JsonValue(Array items)
        : m_data(std::move(items))
    { }
    JsonValue(Object members)
        : m_data(std::move(members))
    { }

    /// A number from its JSON text, taken as given (the caller vouches for the syntax).
    static JsonValue number(std::string text);
    static JsonValue integer(std::int64_t value);
    static JsonValue array() { return JsonValue(Array {}); }
    static JsonValue object() { return JsonValue(Object {}); }

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isNumber() const { return kind() == Kind::number; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    /// Accessors for the value of the matching kind; they throw std::logic_error on another kind.
    bool boolValue() const;
    const std::string &numberText() const;
    const std::string &stringValue() const;
    const Array &items() const;
    Array &items();
    const Object &members() const;
    Object &members();

    /// The member under `key` (the last one when a key repeats), or nullptr.
    const JsonValue *find(std::string_view key) const;
    JsonValue *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    /// Sets a member of an object: replaces the value in place when the key is
    /// there, else appends it, so members stay in insertion order.
    void insert(std::string key, JsonValue value);
    /// Appends to an array.
    void append(JsonValue value);

    friend bool operator==(const JsonValue &a, const JsonValue &b) { return a.m_data == b.m_data; }

private:
    struct Number {
        std::string text;
        friend bool operator==(const Number &, const Number &) = default;
    };
    using Data = std::variant<std::monostate, bool, Number, std::string, Array, Object>;
    Data m_data;
};

/// The JSON kind as a word, for messages.
const char *jsonKindName(JsonValue::Kind kind);

} // namespace kx
