#pragma once

namespace kx {

/// A request-state flag held by the facade and by view models; never sent.
enum class APIStatus { idle, requseting, success, failure };

} // namespace kx
