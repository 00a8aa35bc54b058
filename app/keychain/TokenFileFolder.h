#pragma once

#include <QString>
#include <optional>

namespace kx {

/// Where the token file shared with the extension lies: the folder `name`
/// inside `base`, handled with the tunnel module's safe file rules.
struct TokenFileFolder {
    QString base;
    QString name;

    /// The folder's path.
    QString path() const;
};

/// The current user's shared folder for the token file; absent without a bundle
/// identifier. The folder is the bundle's directory below the shared base
/// ("/var/tmp/" unless changed).
std::optional<TokenFileFolder> tokenFileFolder();

/// The shared base the folder lies in; tests point it at a directory of their own.
QString tokenFileBaseDirectory();
void setTokenFileBaseDirectory(const QString &directory);

} // namespace kx
