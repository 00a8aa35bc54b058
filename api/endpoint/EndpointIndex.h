#pragma once

// The index of every web-API endpoint: method, path after "/api/" + version
// ({x} marks the path parameter), version rule, time-out and the headers sent
// beside "Content-Type". The endpoint records themselves live in api/endpoints/;
// this list is what they are checked against.

#include "api/base/HTTPMethod.h"

#include <span>

namespace kx {

struct EndpointIndexEntry {
    enum class VersionRule {
        callers, // the caller's version
        alwaysV1, // always "v1"
        none, // no version segment (the whole path is given)
    };

    const char *name;
    HTTPMethod method;
    const char *path;
    VersionRule version;
    double timeout;
    bool authorization; // "Authorization" when an access token is stored
    bool refreshToken; // "QOVA-RT" when a refresh token is stored
    bool platform; // "X-Platform"
};

std::span<const EndpointIndexEntry> endpointIndex();

} // namespace kx
