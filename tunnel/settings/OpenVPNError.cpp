/*
 * Builds OpenVPNError values. Every named constructor passes its case into one private
 * constructor, which stores the kind, an optional step and the description, and fixes the what()
 * text once.
 */
#include "tunnel/settings/OpenVPNError.h"

namespace kx {

// what() gives "timeout" for the timeout kind and the description's UTF-8 text otherwise. It is
// kept in a std::string member so the pointer it returns lives as long as the error; m_what can
// read m_description because it is declared after it.
OpenVPNError::OpenVPNError(Kind kind, std::optional<OpenVPNStep> step, QString description)
    : m_kind(kind)
    , m_step(step)
    , m_description(std::move(description))
    , m_what(kind == Kind::timeout ? std::string("timeout") : m_description.toStdString())
{ }

OpenVPNError OpenVPNError::notFoundManager(OpenVPNStep step, const QString &description)
{
    return OpenVPNError(Kind::notFoundManager, step, description);
}

OpenVPNError OpenVPNError::notFoundCert(OpenVPNStep step, const QString &description)
{
    return OpenVPNError(Kind::notFoundCert, step, description);
}

OpenVPNError OpenVPNError::constraints(OpenVPNStep step, const QString &description)
{
    return OpenVPNError(Kind::constraints, step, description);
}

OpenVPNError OpenVPNError::failSaveProfile(const QString &description)
{
    return OpenVPNError(Kind::failSaveProfile, std::nullopt, description);
}

OpenVPNError OpenVPNError::failRemoveProfile(const QString &description)
{
    return OpenVPNError(Kind::failRemoveProfile, std::nullopt, description);
}

OpenVPNError OpenVPNError::failMessaging(const QString &description)
{
    return OpenVPNError(Kind::failMessaging, std::nullopt, description);
}

OpenVPNError OpenVPNError::timeout()
{
    return OpenVPNError(Kind::timeout, std::nullopt, QString());
}

} // namespace kx
