#pragma once

#include <QColor>

namespace kx::design {

/// The look of a slide tab bar. Lengths in points.
struct SlideTabBarData {
    double spacing = 0; ///< gap between neighbouring items
    double horizontalPadding = 0; ///< left and right of the row of items
    double verticalPadding = 0; ///< above and below the row of items
    QColor backgroundColor;
    QColor lineColor; ///< the rule along the bottom of the strip
    double lineHeight = 0; ///< thickness of the rule, also kept free under each item
    QColor highlightColor; ///< the bar under the selected item
    double highlightHeight = 0;

    friend bool operator==(const SlideTabBarData &, const SlideTabBarData &) = default;
};

} // namespace kx::design
