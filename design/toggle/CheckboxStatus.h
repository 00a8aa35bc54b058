#pragma once

namespace kx::design {

/// The states a check box can be in, for callers that track them.
enum class CheckboxStatus { enable, seleted, hovered };

} // namespace kx::design
