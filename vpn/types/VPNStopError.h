#pragma once

#include <exception>
#include <string>

namespace kx {

/// A disconnect the tunnel host did not carry out: its stop (or the removal after it) failed, so the VPN may
/// still be up, and the VPN control keeps it as the one in use. The host's own error is the cause.
class VPNStopError : public std::exception {
public:
    explicit VPNStopError(std::exception_ptr cause);

    const std::exception_ptr &cause() const { return m_cause; }
    const char *what() const noexcept override { return m_text.c_str(); }

    /// `error` is a VPNStopError.
    static bool is(const std::exception_ptr &error);
    /// The cause when `error` is a VPNStopError, else `error` itself.
    static std::exception_ptr unwrap(const std::exception_ptr &error);

private:
    std::exception_ptr m_cause;
    std::string m_text;
};

} // namespace kx
