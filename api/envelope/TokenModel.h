#pragma once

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
    static constexpr const char *accessTokenKey = "Authorization";
    static constexpr const char *refreshTokenKey = "QOVA-RT";

    static TokenModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
