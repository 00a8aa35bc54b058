#pragma once

#include "api/base/WireHeaders.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The tokens an authorised endpoint puts into its headers; the facade makes one per call.
struct TokenModel {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;

    /// Header names, which are also the record's JSON keys.
    static constexpr const char *accessTokenKey = wire::authorization;
    static constexpr const char *refreshTokenKey = wire::refreshToken;

    static TokenModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
