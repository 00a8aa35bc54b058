/*
 * Opens the keyed view of an object, builds the coding path for each member, and turns decoding
 * failures into APIClientError for the safe reads. container() and childPath() carry the path down
 * the tree, so every JsonDecodingError names where it happened. rethrowSafely() then maps each
 * kind of failure to decodingFailed or invalidData, and lets an APIClientError through unchanged.
 */
#include "api/json/JsonDecoder.h"

#include "api/base/APIClientError.h"

namespace kx {

namespace {
const char *const mismatchReason = " 타입 불일치";
const char *const nullReason = " null 값";
const char *const missingKeyReason = "키 없음";

QString lastKey(const JsonDecodingError::CodingPath &path)
{
    // The field reported to APIClientError is the last path entry, so a path of {"data", "subId"}
    // gives "subId"; a failure at the top level gives an empty QString.
    return path.empty() ? QString() : QString::fromStdString(path.back());
}
} // namespace

JsonKeyedDecoder JsonDecoder::container() const
{
    // Null is tested before the object check, so a null body is reported as valueNotFound rather
    // than as a type mismatch.
    if (m_value->isNull())
        throw JsonDecodingError::valueNotFound(m_path, "Dictionary<String, Any>");
    if (!m_value->isObject())
        throw JsonDecodingError::typeMismatch(m_path, "Dictionary<String, Any>", jsonKindName(m_value->kind()));
    return JsonKeyedDecoder(*m_value, m_path);
}

JsonKeyedDecoder::CodingPath JsonKeyedDecoder::childPath(std::string_view key) const
{
    // The path is copied so this container's own path stays unchanged for its other members.
    CodingPath path = m_path;
    path.emplace_back(key);
    return path;
}

void JsonKeyedDecoder::rethrowSafely(std::exception_ptr error, bool required)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &) {
        throw; // from a nested record's safe read: keeps the innermost key
    } catch (const JsonDecodingError &e) {
        switch (e.kind()) {
        case JsonDecodingError::Kind::typeMismatch:
            throw APIClientError::decodingFailed(
                lastKey(e.codingPath()), QString::fromStdString(e.typeName()) + QString::fromUtf8(mismatchReason));
        case JsonDecodingError::Kind::valueNotFound:
            throw APIClientError::decodingFailed(
                lastKey(e.codingPath()), QString::fromStdString(e.typeName()) + QString::fromUtf8(nullReason));
        case JsonDecodingError::Kind::keyNotFound:
            // Only a required read reports a missing key by its name; in an optional read an
            // absent key gives no value, so a keyNotFound must come from inside the value and is
            // treated as invalid data.
            if (required)
                throw APIClientError::decodingFailed(
                    QString::fromStdString(e.key()), QString::fromUtf8(missingKeyReason));
            throw APIClientError::invalidData(error);
        case JsonDecodingError::Kind::dataCorrupted:
            throw APIClientError::invalidData(error);
        }
        // Reached only if the kind holds a value outside its enumerators.
        throw APIClientError::invalidData(error);
    } catch (const std::exception &) {
        // Any other std::exception, such as a std::logic_error from a JsonValue accessor, becomes
        // invalidData; an exception not derived from std::exception passes through uncaught.
        throw APIClientError::invalidData(error);
    }
}

} // namespace kx
