#pragma once

// Reads JSON text into a JsonValue tree (nlohmann-json's SAX parser underneath).
//
//   JsonValue tree = JsonReader::parse(bytes);   // throws JsonParseError
//
// Every number keeps its text as written; strings must be valid UTF-8; the
// whole input must be one JSON value (white space around it allowed).

#include "api/json/JsonValue.h"

#include <QByteArray>
#include <stdexcept>
#include <string_view>

namespace kx {

/// The input is not one well-formed JSON value.
class JsonParseError : public std::runtime_error {
public:
    JsonParseError(std::size_t position, const std::string &message)
        : std::runtime_error(message)
        , m_position(position)
    { }
    /// Byte offset where reading stopped.
    std::size_t position() const { return m_position; }

private:
    std::size_t m_position;
};

class JsonReader {
public:
    /// Nesting deeper than this is refused, so hostile input cannot exhaust the stack
    /// of the code that later walks or frees the tree.
    static constexpr std::size_t maxDepth = 256;

    static JsonValue parse(std::string_view text);
    static JsonValue parse(const QByteArray &bytes)
    {
        return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
};

} // namespace kx
