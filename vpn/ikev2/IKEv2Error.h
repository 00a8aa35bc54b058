#pragma once

#include "vpn/ikev2/IKEv2Step.h"

#include <QString>

#include <exception>
#include <string>

namespace kx {

/// The errors of the IKEv2 path. Platform errors (the tunnel host, the
/// keychain's own) are not wrapped in it; they reach the caller unchanged.
class IKEv2Error : public std::exception {
public:
    enum class Case {
        constraints,
        failSaveProfile,
        failRemoveProfile,
        start,
        timeout,
        keychainSetPassword,
        keychainGetPassword,
    };

    static IKEv2Error constraints(IKEv2Step step, QString description);
    static IKEv2Error failSaveProfile(QString description);
    static IKEv2Error failRemoveProfile(QString description);
    static IKEv2Error start();
    static IKEv2Error timeout();
    static IKEv2Error keychainSetPassword();
    static IKEv2Error keychainGetPassword();

    Case errorCase() const { return m_case; }
    /// Only for constraints.
    IKEv2Step step() const { return m_step; }
    /// Only for constraints, failSaveProfile and failRemoveProfile.
    const QString &description() const { return m_description; }

    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const IKEv2Error &other) const
    {
        return m_case == other.m_case && m_step == other.m_step && m_description == other.m_description;
    }

private:
    IKEv2Error(Case c, IKEv2Step step, QString description);
    Case m_case;
    IKEv2Step m_step;
    QString m_description;
    std::string m_what;
};

} // namespace kx
