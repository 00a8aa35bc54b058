#pragma once

#include "api/json/JsonDecoder.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace kx::enumcoding {

/// The text of the failure when an enumeration's object names no case or several.
inline constexpr const char *invalidKeyCount = "Invalid number of keys found, expected one.";

/// Reads the object form of an enumeration with payloads: exactly one member
/// named after a case (other members are ignored), whose value must be an
/// object. Returns the case name and the keyed view of its payload object.
std::pair<std::string, JsonKeyedDecoder> decodeCase(
    const JsonDecoder &decoder, std::initializer_list<const char *> cases, const std::string &typeName);

} // namespace kx::enumcoding
