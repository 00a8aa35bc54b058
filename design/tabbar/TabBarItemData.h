#pragma once

#include "design/font/FontData.h"

#include <QColor>

namespace kx::design {

/// The look of one tab item, selected (enable) and not (disable).
struct TabBarItemData {
    FontData enableFont;
    QColor enableColor;
    FontData disableFont;
    QColor disableColor;
    QColor backgroundColor;
    double verticalPadding = 0; ///< above and below the title

    friend bool operator==(const TabBarItemData &, const TabBarItemData &) = default;
};

} // namespace kx::design
