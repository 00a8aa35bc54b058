#pragma once

#include <stdexcept>
#include <string>

namespace kx {

/// A shared file could not be read, written or removed safely.
class SharedFileError : public std::runtime_error {
public:
    SharedFileError(const std::string &what, int errorNumber = 0)
        : std::runtime_error(what)
        , m_errorNumber(errorNumber)
    { }
    /// The system's error number, 0 for a refused owner or file type.
    int errorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

} // namespace kx
