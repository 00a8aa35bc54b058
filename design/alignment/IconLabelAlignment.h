#pragma once

namespace kx::design {

/// Where an icon or image sits beside a text: `left`/`right` in a row, `top`/`bottom` in a column.
enum class IconLabelAlignment { left, right, top, bottom };

} // namespace kx::design
