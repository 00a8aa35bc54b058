/*
 * Builds the four kinds of decoding error. Each factory fills in only the fields its kind uses and
 * writes a message that names the failing place as a dotted path. rethrowSafely reads kind,
 * typeName, key and codingPath back out of these errors.
 */
#include "api/json/JsonDecodingError.h"

namespace kx {

JsonDecodingError::JsonDecodingError(
    Kind kind, CodingPath path, std::string typeName, std::string key, const std::string &message)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_path(std::move(path))
    , m_typeName(std::move(typeName))
    , m_key(std::move(key))
{ }

JsonDecodingError JsonDecodingError::typeMismatch(
    const CodingPath &path, const std::string &typeName, const std::string &found)
{
    // The key is left empty, since only keyNotFound carries one.
    return JsonDecodingError(Kind::typeMismatch, path, typeName, {},
        "type mismatch at " + pathText(path) + ": expected " + typeName + ", found " + found);
}

JsonDecodingError JsonDecodingError::valueNotFound(const CodingPath &path, const std::string &typeName)
{
    return JsonDecodingError(Kind::valueNotFound, path, typeName, {},
        "value not found at " + pathText(path) + ": expected " + typeName + ", found null");
}

JsonDecodingError JsonDecodingError::keyNotFound(const CodingPath &path, const std::string &key)
{
    // The path is that of the enclosing object, so a missing "subId" under "data" reads "key not
    // found at data: subId".
    return JsonDecodingError(Kind::keyNotFound, path, {}, key, "key not found at " + pathText(path) + ": " + key);
}

JsonDecodingError JsonDecodingError::dataCorrupted(const CodingPath &path, const std::string &message)
{
    return JsonDecodingError(Kind::dataCorrupted, path, {}, {}, "data corrupted at " + pathText(path) + ": " + message);
}

std::string JsonDecodingError::pathText(const CodingPath &path)
{
    // An empty path is the document root.
    if (path.empty())
        return "top level";
    std::string text;
    // Entries are joined with dots, so {"data", "items", "Index 0"} becomes "data.items.Index 0";
    // a key that itself contains a dot reads the same as two keys.
    for (const auto &key : path) {
        if (!text.empty())
            text += '.';
        text += key;
    }
    return text;
}

} // namespace kx
