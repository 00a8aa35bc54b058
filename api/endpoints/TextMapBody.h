#pragma once

#include "api/endpoint/Endpoint.h"

#include <initializer_list>
#include <utility>

namespace kx {

/// A flat JSON object of text members, for the calls whose body is a map the endpoint builds
/// itself rather than a record's own JSON form.
inline std::optional<QByteArray> textMapBody(std::initializer_list<std::pair<const char *, QString>> members)
{
    JsonEncoder e;
    for (const auto &[key, value] : members)
        e.encode(key, value);
    return Endpoint::getBody(std::move(e).value());
}

} // namespace kx
