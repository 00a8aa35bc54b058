#pragma once

namespace kx::design {

/// Where a label's icon (in the circle labels: the circle) sits in a row: before or after the text.
enum class IconAlignment { left, right };

} // namespace kx::design
