#pragma once

// Where the web-API client keeps its tokens. Each executable implements it
// (the application over the keychain, the extension over its sealed token
// file); the client and the facade only call these four operations.
//
// Token values are opaque: stored and sent exactly as received.

#include <QString>
#include <optional>

namespace kx {

class TokenStorage {
public:
    virtual ~TokenStorage() = default;

    /// Keeps the refresh token durably (also for a later process).
    virtual void saveRefreshToken(std::optional<QString> refresh) = 0;
    /// Keeps the access token for the life of the process.
    virtual void saveAccessToken(std::optional<QString> access) = 0;
    virtual std::optional<QString> getRefreshToken() = 0;
    virtual std::optional<QString> getAccessToken() = 0;
};

} // namespace kx
