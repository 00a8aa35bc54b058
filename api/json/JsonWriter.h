#pragma once

// Writes a JsonValue tree as JSON text. Numbers are written from their text,
// so what was read (or set from a Decimal) comes out digit for digit; object
// members come out in their stored order.
//
//   QByteArray body = JsonWriter::write(tree);                       // compact
//   std::string text = JsonWriter::toString(tree, JsonWriter::Style::indented);

#include "api/json/JsonValue.h"

#include <QByteArray>
#include <string>

namespace kx {

class JsonWriter {
public:
    enum class Style { compact, indented };

    static std::string toString(const JsonValue &value, Style style = Style::compact);
    static QByteArray write(const JsonValue &value, Style style = Style::compact);
};

} // namespace kx
