/*
 * Serialises a JsonValue tree into text by recursive descent, either compact or indented by two
 * spaces per level. Numbers are written from their stored text, strings are escaped, and object
 * members come out in their stored order. write() wraps toString() as a QByteArray.
 */
#include "api/json/JsonWriter.h"

namespace kx {

namespace {

void writeString(std::string &out, const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Bytes are read as unsigned, so UTF-8 bytes of 0x80 and above compare above 0x20 and are
    // copied unchanged, with no check.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                // '/' and DEL are not escaped.
                out += char(c);
            }
        }
    }
    out += '"';
}

void newline(std::string &out, int depth)
{
    out += '\n';
    // At depth 2 this writes a newline followed by 4 spaces.
    out.append(std::size_t(depth) * 2, ' ');
}

void writeValue(std::string &out, const JsonValue &value, bool indented, int depth)
{
    switch (value.kind()) {
    case JsonValue::Kind::null:
        out += "null";
        break;
    case JsonValue::Kind::boolean:
        out += value.boolValue() ? "true" : "false";
        break;
    case JsonValue::Kind::number:
        // The stored text goes out verbatim, so it must already be valid JSON number syntax.
        out += value.numberText();
        break;
    case JsonValue::Kind::string:
        writeString(out, value.stringValue());
        break;
    case JsonValue::Kind::array: {
        const auto &items = value.items();
        out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            // A comma goes before every element except the first.
            if (i)
                out += ',';
            if (indented)
                newline(out, depth + 1);
            writeValue(out, items[i], indented, depth + 1);
        }
        // An empty array is written as [] with no line break, even when indented.
        if (indented && !items.empty())
            newline(out, depth);
        out += ']';
        break;
    }
    case JsonValue::Kind::object: {
        const auto &members = value.members();
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i)
                out += ',';
            if (indented)
                newline(out, depth + 1);
            writeString(out, members[i].first);
            // The indented style puts a space on each side of the colon, as in "key" : value.
            out += indented ? " : " : ":";
            writeValue(out, members[i].second, indented, depth + 1);
        }
        if (indented && !members.empty())
            newline(out, depth);
        out += '}';
        break;
    }
    }
}

} // namespace

std::string JsonWriter::toString(const JsonValue &value, Style style)
{
    std::string out;
    // Writing starts at depth 0, and no newline is added at the end.
    writeValue(out, value, style == Style::indented, 0);
    return out;
}

QByteArray JsonWriter::write(const JsonValue &value, Style style)
{
    return QByteArray::fromStdString(toString(value, style));
}

} // namespace kx
