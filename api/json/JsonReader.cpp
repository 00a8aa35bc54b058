#include "api/json/JsonReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kx {

namespace {

using json = nlohmann::json;

// Builds the tree from SAX events with an explicit stack of open containers.
class TreeBuilder : public nlohmann::json_sax<json> {
public:
    bool null() override { return add(JsonValue()); }
    bool boolean(bool value) override { return add(JsonValue(value)); }
    explicit TreeBuilder(std::vector<std::string> numbers)
        : m_numbers(std::move(numbers))
    { }

    // Every number reaches the parser as a placeholder; its own text comes from the list.
    bool number_integer(number_integer_t) override { return addNumber(); }
    bool number_unsigned(number_unsigned_t) override { return addNumber(); }
    bool number_float(number_float_t, const string_t &) override { return addNumber(); }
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
        // The parser's own message quotes the input it last read, which may be a password
        // or a key: only the position and what the grammar expected are kept.
        m_errorPosition = position;
        m_error = "malformed JSON at byte " + std::to_string(position) + expectedPart(error.what());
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

    static std::string expectedPart(std::string_view message)
    {
        // "...; expected '}'" names grammar tokens only.
        const std::string_view marker = "; expected ";
        const auto at = message.rfind(marker);
        return at == std::string_view::npos ? std::string()
                                            : ", expected " + std::string(message.substr(at + marker.size()));
    }

    bool fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

    bool addNumber()
    {
        if (m_nextNumber >= m_numbers.size())
            return fail("malformed JSON: unexpected number");
        return add(JsonValue::number(std::move(m_numbers[m_nextNumber++])));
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

    std::vector<std::string> m_numbers;
    std::size_t m_nextNumber = 0;
    std::vector<Open> m_stack;
    std::optional<JsonValue> m_root;
    std::optional<std::string> m_error;
    std::size_t m_errorPosition = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the JSON number at the start of `text` (RFC 8259 grammar), 0 when there is none.
std::size_t numberLength(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return 0;
    }
    return i;
}

// The parser converts every number to a double in the process's locale and refuses one
// beyond double range, even where nothing reads it. Numbers are therefore lifted out
// first: each one outside a string is kept as written and replaced by "0" padded with
// blanks, so the parser sees the same structure at the same offsets. A token that is no
// valid number is left for the parser to refuse.
std::string liftNumbers(std::string_view text, std::vector<std::string> &numbers)
{
    std::string masked(text);
    bool inString = false;
    for (std::size_t i = 0; i < masked.size(); ++i) {
        const char c = masked[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '-' || isDigit(c)) {
            const std::size_t length = numberLength(text.substr(i));
            if (length == 0)
                break; // the parser stops here too; the rest is left as written
            numbers.emplace_back(text.substr(i, length));
            masked[i] = '0';
            std::fill(masked.begin() + std::ptrdiff_t(i + 1), masked.begin() + std::ptrdiff_t(i + length), ' ');
            i += length - 1;
        }
    }
    return masked;
}

} // namespace

JsonValue JsonReader::parse(std::string_view text)
{
    std::vector<std::string> numbers;
    const std::string masked = liftNumbers(text, numbers);
    TreeBuilder builder(std::move(numbers));
    bool ok = false;
    try {
        ok = json::sax_parse(masked.begin(), masked.end(), &builder, json::input_format_t::json, true, false);
    } catch (const json::exception &error) {
        throw JsonParseError(0, "malformed JSON (parser error " + std::to_string(error.id) + ")");
    }
    if (!ok || !builder.done())
        throw JsonParseError(builder.errorPosition(), builder.error().value_or("incomplete JSON value"));
    return builder.take();
}

} // namespace kx
