#pragma once

#include <QString>
#include <optional>

namespace kx::tunneld {

/// Whether a file root acts on could have been put there or changed by
/// another user. A path is trusted when it has no symbolic link in it and it
/// and every folder above it belong to root (or to the user the host runs as)
/// and are writable by nobody else; a sticky folder such as /tmp may be
/// writable by all, as nobody can move what root keeps in it.
namespace TrustedPath {

/// Nothing when `path` (absolute) is trusted, else why not.
std::optional<QString> problem(const QString &path);

} // namespace TrustedPath

} // namespace kx::tunneld
