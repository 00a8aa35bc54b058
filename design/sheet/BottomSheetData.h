#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <optional>

namespace kx::design {

/// The style of one bottom-sheet row. The library has one kind of row style, so the row-style
/// interface and its record are the same type.
struct BasicBottomSheetItemData {
    QColor textColor;
    FontData font;
    QColor backgroundColor;
    double cornerRaius = 0; ///< all four corners of the row fill
    double verticalPadding = 0;
    double horizontalPadding = 0;
    std::optional<QImage> icon; ///< absent: no icon on either side
    QColor iconColor;
    IconAlignment iconAlignment = IconAlignment::left;
    double iconSize = 0;
    double spacing = 0;

    friend bool operator==(const BasicBottomSheetItemData &, const BasicBottomSheetItemData &) = default;
};
using BottomSheetItemData = BasicBottomSheetItemData;

/// The style of a sheet: the dim layer over the covered area and the panel that slides up from the bottom.
struct BasicBottomSheetData {
    QColor dimmColor;
    QColor backgroundColor;
    double cornerRadius = 0; ///< the panel's two top corners
    double horizontalPadding = 0;
    double topPadding = 0; ///< above the first row (above the header in a header sheet)
    double bottomPadding = 0;
};
using BottomSheetData = BasicBottomSheetData;

/// A sheet style with a header above the rows.
struct HeaderBottomSheetData {
    QColor dimmColor {};
    QColor backgroundColor {};
    double cornerRadius = 0;
    double horizontalPadding = 0;
    double topPadding = 0;
    double bottomPadding = 0;
    double headerPadding = 0; ///< between the header and the first row
};

} // namespace kx::design
