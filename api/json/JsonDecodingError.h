#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kx {

/// The JSON decoder's own failure, raised by the plain reads of JsonDecoder.
/// Safe reads map the first three kinds to APIClientError::decodingFailed and
/// the last to APIClientError::invalidData.
class JsonDecodingError : public std::runtime_error {
public:
    enum class Kind {
        typeMismatch, // the value has another JSON kind than the type needs
        valueNotFound, // the value is null where the type needs one
        keyNotFound, // a required key is absent
        dataCorrupted, // the value has the right kind but cannot be read (bad raw value, number out of range)
    };
    using CodingPath = std::vector<std::string>;

    JsonDecodingError(Kind kind, CodingPath path, std::string typeName, std::string key, const std::string &message);

    static JsonDecodingError typeMismatch(
        const CodingPath &path, const std::string &typeName, const std::string &found);
    static JsonDecodingError valueNotFound(const CodingPath &path, const std::string &typeName);
    static JsonDecodingError keyNotFound(const CodingPath &path, const std::string &key);
    static JsonDecodingError dataCorrupted(const CodingPath &path, const std::string &message);

    Kind kind() const { return m_kind; }
    /// Keys (and "Index N" for array elements) leading to the failing value;
    /// for keyNotFound, the path of the object that lacks the key.
    const CodingPath &codingPath() const { return m_path; }
    /// typeMismatch and valueNotFound: the name of the type that was wanted.
    const std::string &typeName() const { return m_typeName; }
    /// keyNotFound: the missing key.
    const std::string &key() const { return m_key; }

    static std::string pathText(const CodingPath &path);

private:
    Kind m_kind;
    CodingPath m_path;
    std::string m_typeName;
    std::string m_key;
};

/// A value that JSON cannot carry (a non-finite floating-point number).
class JsonEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kx
