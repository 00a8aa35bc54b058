/*
 * Builds the IKEv2 error values. Each factory fixes the case, and every factory except constraints
 * also fixes the step to load. The private constructor composes the what() text once, from the
 * case's name and any description.
 */
#include "vpn/ikev2/IKEv2Error.h"

namespace kx {

namespace {

const char *caseName(IKEv2Error::Case c)
{
    switch (c) {
    case IKEv2Error::Case::constraints:
        return "constraints";
    case IKEv2Error::Case::failSaveProfile:
        return "failSaveProfile";
    case IKEv2Error::Case::failRemoveProfile:
        return "failRemoveProfile";
    case IKEv2Error::Case::start:
        return "start";
    case IKEv2Error::Case::timeout:
        return "timeout";
    case IKEv2Error::Case::keychainSetPassword:
        return "keychainSetPassword";
    case IKEv2Error::Case::keychainGetPassword:
        return "keychainGetPassword";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "unknown";
}

} // namespace

IKEv2Error::IKEv2Error(Case c, IKEv2Step step, QString description)
    : m_case(c), m_step(step), m_description(std::move(description))
{
    // Kept in m_what so that what() can return a pointer that lives as long as the error. For
    // example, failSaveProfile("x") gives "IKEv2Error.failSaveProfile: x", and an empty
    // description adds no colon.
    m_what = std::string("IKEv2Error.") + caseName(c);
    if (!m_description.isEmpty())
        m_what += ": " + m_description.toStdString();
}

IKEv2Error IKEv2Error::constraints(IKEv2Step step, QString description)
{
    return IKEv2Error(Case::constraints, step, std::move(description));
}

IKEv2Error IKEv2Error::failSaveProfile(QString description)
{
    return IKEv2Error(Case::failSaveProfile, IKEv2Step::load, std::move(description));
}

IKEv2Error IKEv2Error::failRemoveProfile(QString description)
{
    return IKEv2Error(Case::failRemoveProfile, IKEv2Step::load, std::move(description));
}

IKEv2Error IKEv2Error::start()
{
    return IKEv2Error(Case::start, IKEv2Step::load, {});
}

IKEv2Error IKEv2Error::timeout()
{
    return IKEv2Error(Case::timeout, IKEv2Step::load, {});
}

IKEv2Error IKEv2Error::keychainSetPassword()
{
    return IKEv2Error(Case::keychainSetPassword, IKEv2Step::load, {});
}

IKEv2Error IKEv2Error::keychainGetPassword()
{
    return IKEv2Error(Case::keychainGetPassword, IKEv2Step::load, {});
}

} // namespace kx
