#pragma once

#include "platform/hostlink/ProviderStatus.h"

#include <QString>

namespace kx::tunneld {

/// The host's registry of provider executables: a directory in which each
/// entry is named after a provider bundle identifier and is (or links to) the
/// executable that runs it. The directory, the entry and the executable must
/// belong to the user the host runs as (root in production) or to root, and
/// be writable by nobody else, so no user can put a program there. A request
/// only ever names a bundle identifier, never a path.
class ProviderRegistry {
public:
    explicit ProviderRegistry(QString directory);

    /// The executable for `bundleIdentifier`. Throws PlatformError
    /// VPNError::configurationInvalid when it is not registered or its files
    /// are not safe to run.
    QString executableFor(const QString &bundleIdentifier) const;

    /// Whether `bundleIdentifier` has an entry and whether executableFor()
    /// would run it; the reason is that of executableFor()'s refusal.
    hostlink::ProviderStatus statusOf(const QString &bundleIdentifier) const;

    static bool isValidBundleIdentifier(const QString &bundleIdentifier);

    const QString &directory() const { return m_directory; }

private:
    QString m_directory;
};

} // namespace kx::tunneld
