/*
 * Decodes the single-member object form of an enumeration with payloads into a case name and a
 * keyed decoder positioned at that case's payload.
 */
#include "tunnel/message/EnumCoding.h"

#include <set>

namespace kx::enumcoding {

std::pair<std::string, JsonKeyedDecoder> decodeCase(
    const JsonDecoder &decoder, std::initializer_list<const char *> cases, const std::string &typeName)
{
    const JsonKeyedDecoder container = decoder.container();
    const JsonValue &object = decoder.value();
    std::set<std::string> present;
    // Only members whose key matches a listed case are counted. Zero matches, or two such as
    // {"a":{},"b":{}} with both listed, fail with invalidKeyCount; unlisted members are ignored.
    for (const auto &[key, value] : object.members()) {
        for (const char *name : cases) {
            if (key == name)
                present.insert(key);
        }
    }
    if (present.size() != 1)
        throw JsonDecodingError(
            JsonDecodingError::Kind::typeMismatch, decoder.codingPath(), typeName, {}, invalidKeyCount);
    const std::string name = *present.begin();
    auto path = decoder.codingPath();
    path.push_back(name);
    const JsonValue &payload = *object.find(name);
    // Also a case without payload must carry an object; null is not one.
    if (!payload.isObject())
        throw JsonDecodingError::typeMismatch(path, "Dictionary<String, Any>", jsonKindName(payload.kind()));
    return { name, JsonKeyedDecoder(payload, std::move(path)) };
}

} // namespace kx::enumcoding
