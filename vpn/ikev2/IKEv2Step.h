#pragma once

namespace kx {

/// The step of the IKEv2 path an error belongs to.
enum class IKEv2Step {
    load,
    start,
    stop,
    remove,
};

} // namespace kx
