/*
 * Builds each connection-control error's message once, at construction, so what() returns stored
 * text without building it.
 */
#include "vpn/types/VPNConnectError.h"

namespace kx {

VPNConnectError::VPNConnectError(Kind kind, std::optional<VPNType> type)
    : m_kind(kind)
    , m_type(type)
{
    switch (kind) {
    case Kind::notFoundService:
        // Without a type the payload is left empty, giving "notFoundService(type: )".
        m_text = "notFoundService(type: " + (type ? type->rawValue().toStdString() : std::string()) + ")";
        break;
    case Kind::timeout:
        m_text = "timeout";
        break;
    case Kind::notFoundServiceInfo:
        m_text = "notFoundServiceInfo";
        break;
    case Kind::notFoundConnectInfo:
        m_text = "notFoundConnectInfo";
        break;
    }
}

} // namespace kx
