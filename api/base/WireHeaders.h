#pragma once

// Names of the header fields the web API uses, written once. Where an answer may carry
// a field in two spellings, the first listed is preferred.

namespace kx::wire {

inline constexpr const char *contentType = "Content-Type";
inline constexpr const char *jsonContentType = "application/json";
inline constexpr const char *platform = "X-Platform";

/// The access token, sent and answered.
inline constexpr const char *authorization = "Authorization";
inline constexpr const char *authorizationLower = "authorization";
/// The refresh token, sent and answered.
inline constexpr const char *refreshToken = "QOVA-RT";
inline constexpr const char *refreshTokenLower = "qova-rt";
/// The member type of a login answer: the lower-case spelling is preferred.
inline constexpr const char *memberTypeLower = "member-type";
inline constexpr const char *memberType = "Member-Type";

} // namespace kx::wire
