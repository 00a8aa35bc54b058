/*
 * Declares connection-control errors as a kind plus an optional VPN type; they are made only
 * through the four named factories, since the constructor is private.
 */
#pragma once

#include "vpn/types/VPNType.h"

#include <exception>
#include <optional>
#include <string>

namespace kx {

/// Errors of connection control.
class VPNConnectError : public std::exception {
public:
    enum class Kind { notFoundService, timeout, notFoundServiceInfo, notFoundConnectInfo };

    static VPNConnectError notFoundService(VPNType type) { return VPNConnectError(Kind::notFoundService, type); }
    static VPNConnectError timeout() { return VPNConnectError(Kind::timeout); }
    static VPNConnectError notFoundServiceInfo() { return VPNConnectError(Kind::notFoundServiceInfo); }
    static VPNConnectError notFoundConnectInfo() { return VPNConnectError(Kind::notFoundConnectInfo); }

    Kind kind() const { return m_kind; }
    /// The payload of notFoundService.
    std::optional<VPNType> type() const { return m_type; }
    // The pointer stays valid only as long as this error object lives, since it points into
    // m_text.
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    // Only notFoundService passes a type; every other kind leaves it empty.
    explicit VPNConnectError(Kind kind, std::optional<VPNType> type = std::nullopt);

    Kind m_kind;
    std::optional<VPNType> m_type;
    std::string m_text;
};

} // namespace kx
