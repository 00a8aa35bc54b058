#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace kx {

/// Where the token file shared with the extension lies: the caller's own
/// folder "<uid>" in the folder `name` inside `base`, handled with the tunnel
/// module's safe file rules (the extension's reader looks in the same place).
struct TokenFileFolder {
    QString base;
    QString name;

    /// The caller's folder: "<base>/<name>/<uid>".
    QString path() const;
};

/// The current user's shared folder for the token file; absent without a bundle
/// identifier. The folder is the bundle's directory below the shared base
/// ("/var/tmp/" unless changed).
std::optional<TokenFileFolder> tokenFileFolder();

/// tokenFileFolder(), after the tunnel host was asked to make (or repair) the
/// caller's folder in it: the bundle's directory belongs to root, so only the
/// host can create the caller's folder there. Call it on the event loop before
/// the token file is written. A host that cannot be asked is logged, not
/// thrown: the write then fails on its own and the extension reports the
/// missing token.
QCoro::Task<std::optional<TokenFileFolder>> prepareTokenFileFolder();

/// The shared base the folder lies in; tests point it at a directory of their own.
QString tokenFileBaseDirectory();
void setTokenFileBaseDirectory(const QString &directory);

/// How the host is asked for the caller's folder: takes the application
/// identifier and returns the folder's path. Tests put their own in; an empty
/// function restores the tunnel host's request.
using SharedDirectoryRequest = std::function<QCoro::Task<QString>(QString applicationIdentifier)>;
void setSharedDirectoryRequest(SharedDirectoryRequest request);

} // namespace kx
