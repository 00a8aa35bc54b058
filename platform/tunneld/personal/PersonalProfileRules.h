#pragma once

#include "platform/hostlink/PersonalProtocol.h"
#include "platform/tunneld/HostBounds.h"

#include <QString>
#include <optional>

namespace kx::tunneld {

/// What a personal-VPN configuration must be for charon to be handed it: the
/// server one host (a DNS name in its ASCII form, or one unicast IP address)
/// and nothing charon would read as many (`%any`, `0.0.0.0`, ranges, subnets,
/// lists); a remote identity of one of the plain kinds (host name, also with
/// "@" before it, IP address, user@host, distinguished name) and no wildcard in
/// another spelling, the unspecified address in any form included; a user name
/// that charon cannot read as any identity or as one of a type it names (no
/// "%", "#" or "@" first, no "*", no type prefix, not the unspecified address,
/// not empty); a CA that is one PEM certificate; every number one of its
/// enumeration's values; and few on-demand rules. No text holds control, format
/// or line/paragraph separator characters. A save is checked against these
/// rules, and so is a start, since a file saved before them may break them.
class PersonalProfileRules {
public:
    /// Why `profile` breaks the rules, in words for its user; nothing when it keeps them.
    static std::optional<QString> problem(const personal::PersonalProfile &profile, const HostBounds &bounds = {});

    /// Throws PlatformError (VPNError::configurationInvalid) with problem()'s text.
    static void require(const personal::PersonalProfile &profile, const HostBounds &bounds = {});

    static constexpr int maxHostNameLength = 253;
    static constexpr int maxLabelLength = 63;
    /// Room for a CA certificate with long names and extensions; real ones are a few KiB.
    static constexpr qsizetype maxCertificateBytes = 16 * 1024;
    /// Names, identities and references: far above any real one.
    static constexpr qsizetype maxTextLength = 1024;
};

} // namespace kx::tunneld
