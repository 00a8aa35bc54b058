#pragma once

#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <optional>

namespace kx::design {

/// The closed drop-down box: the current choice and a trailing template icon in a filled, outlined box.
struct BoxDropDownData {
    FontData font;
    QColor textColor;
    QImage icon; ///< drawn as a template: its shape in `iconColor`
    double iconSize = 0;
    QColor iconColor;
    double spacing = 0; ///< between the text and the icon
    double verticalPadding = 0;
    double textHorizontalPadding = 0; ///< leading edge to text
    double iconHorizontalPadding = 0; ///< icon to trailing edge
    double outlineWidth = 0;
    QColor outlineColor;
    double cornerRadius = 0;
    QColor backgroundColor;
};

/// One row style of the open list.
struct BoxDropdownItemData {
    FontData font;
    QColor textColor;
    QColor backgroundColor;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;

    friend bool operator==(const BoxDropdownItemData &, const BoxDropdownItemData &) = default;
};

/// The open list: its box and the four row styles (not selected / selected, with and without the pointer).
struct BoxDropdownListData {
    double outlineWidth = 0;
    QColor outlineColor;
    QColor backgroundColor;
    double horizontalPadding = 0; ///< left and right of the rows
    double verticalPadding = 0; ///< above the first and below the last row
    double spacing = 0; ///< between rows
    double cornerRadius = 0;
    BoxDropdownItemData enable;
    BoxDropdownItemData hover;
    BoxDropdownItemData select;
    BoxDropdownItemData selectHover;

    /// The record with `hover` defaulting to `enable` and `selectHover` to `select`.
    static BoxDropdownListData make(double outlineWidth, const QColor &outlineColor, const QColor &backgroundColor,
        double horizontalPadding, double verticalPadding, double spacing, double cornerRadius,
        const BoxDropdownItemData &enable, const BoxDropdownItemData &select,
        const std::optional<BoxDropdownItemData> &hover = std::nullopt,
        const std::optional<BoxDropdownItemData> &selectHover = std::nullopt)
    {
        return { .outlineWidth = outlineWidth,
            .outlineColor = outlineColor,
            .backgroundColor = backgroundColor,
            .horizontalPadding = horizontalPadding,
            .verticalPadding = verticalPadding,
            .spacing = spacing,
            .cornerRadius = cornerRadius,
            .enable = enable,
            .hover = hover.value_or(enable),
            .select = select,
            .selectHover = selectHover.value_or(select) };
    }
};

} // namespace kx::design
