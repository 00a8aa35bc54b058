#include "api/json/JsonReader.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace kx {

namespace {

using json = nlohmann::json;

// Builds the tree from SAX events with an explicit stack of open containers.
class TreeBuilder : public nlohmann::json_sax<json> {
public:
    bool null() override { return add(JsonValue()); }
    bool boolean(bool value) override { return add(JsonValue(value)); }
    bool number_integer(number_integer_t value) override { return add(JsonValue::number(std::to_string(value))); }
    bool number_unsigned(number_unsigned_t value) override { return add(JsonValue::number(std::to_string(value))); }
    bool number_float(number_float_t, const string_t &text) override { return add(JsonValue::number(text)); }
    bool string(string_t &value) override { return add(JsonValue(std::move(value))); }
    bool binary(binary_t &) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(JsonValue::object()); }
    bool key(string_t &key) override
    {
        m_stack.back().key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonValue::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) override
    {
        m_errorPosition = position;
        m_error = error.what();
        return false;
    }

    JsonValue take() { return std::move(*m_root); }
    bool done() const { return m_root.has_value() && m_stack.empty(); }
    std::optional<std::string> error() const { return m_error; }
    std::size_t errorPosition() const { return m_errorPosition; }

private:
    struct Open {
        JsonValue value;
        std::string key;
    };

    bool fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

    bool add(JsonValue value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return true;
        }
        Open &top = m_stack.back();
        if (top.value.isArray())
            top.value.items().push_back(std::move(value));
        else
            top.value.members().emplace_back(std::move(top.key), std::move(value));
        return true;
    }

    bool open(JsonValue container)
    {
        if (m_stack.size() >= JsonReader::maxDepth)
            return fail("JSON nesting deeper than " + std::to_string(JsonReader::maxDepth));
        m_stack.push_back(Open { std::move(container), {} });
        return true;
    }

    bool close()
    {
        JsonValue finished = std::move(m_stack.back().value);
        m_stack.pop_back();
        return add(std::move(finished));
    }

    std::vector<Open> m_stack;
    std::optional<JsonValue> m_root;
    std::optional<std::string> m_error;
    std::size_t m_errorPosition = 0;
};

} // namespace

JsonValue JsonReader::parse(std::string_view text)
{
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
    } catch (const json::exception &error) {
        throw JsonParseError(0, error.what());
    }
    if (!ok || !builder.done())
        throw JsonParseError(builder.errorPosition(), builder.error().value_or("incomplete JSON value"));
    return builder.take();
}

} // namespace kx
