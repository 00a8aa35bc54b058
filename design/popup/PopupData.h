#pragma once

#include "design/alignment/ButtonAlignment.h"
#include "design/font/FontData.h"
#include "design/scroll/ShadowData.h"

#include <QColor>
#include <QString>
#include <optional>

namespace kx::design {

/// Where a header stands against a popup card's top edge: `top` on it, `center` across it, any other
/// value inside the card.
enum class VerticalAlignment { top, center, bottom, firstTextBaseline, lastTextBaseline };

/// A card with everything inside its paddings and one button.
struct BasicOnePopupData {
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double contentSpacing = 0; ///< below the content, above the button
    double cornerRadius = 0;
    std::optional<QString> title {}; ///< shown as given; a row only together with `font`
    QColor titleColor {};
    double titlePadding = 0; ///< below the title
    std::optional<FontData> font {};
    ShadowData shadow {};
};

/// BasicOnePopupData with two buttons in a row or a column.
struct BasicTwoPopupData {
    double buttonSpacing = 0;
    ButtonAlignment buttonAlignment = ButtonAlignment::horizontal;
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double contentSpacing = 0;
    double cornerRadius = 0;
    std::optional<QString> title {};
    QColor titleColor {};
    double titlePadding = 0;
    std::optional<FontData> font {};
    ShadowData shadow {};
};

/// A card whose paddings hold only the title and content; a line across the card separates them from a
/// button that runs edge to edge.
struct DivideOnePopupData {
    QColor dividerColor {};
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;
    std::optional<QString> title {};
    QColor titleColor {};
    double titlePadding = 0;
    std::optional<FontData> font {};
    ShadowData shadow {};
};

/// DivideOnePopupData with two buttons and a divider between them (a bar `dividerHeight` high in a row,
/// a line across the card in a column).
struct DivideTwoPopupData {
    QColor dividerColor {};
    double dividerHeight = 0;
    double buttonSpacing = 0;
    ButtonAlignment buttonAlignment = ButtonAlignment::horizontal;
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;
    std::optional<QString> title {};
    QColor titleColor {};
    double titlePadding = 0;
    std::optional<FontData> font {};
    ShadowData shadow {};
};

/// BasicOnePopupData with a header view placed against the card's top edge. The shadow falls on the
/// card and the header together.
struct HeaderOnePopupData {
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double contentSpacing = 0;
    double cornerRadius = 0;
    std::optional<QString> title {};
    QColor titleColor {};
    double titlePadding = 0;
    std::optional<FontData> font {};
    VerticalAlignment headerAlignment = VerticalAlignment::top;
    ShadowData shadow {};
};

/// BasicTwoPopupData with a header view, as HeaderOnePopupData.
struct HeaderTwoPopupData {
    double buttonSpacing = 0;
    ButtonAlignment buttonAlignment = ButtonAlignment::horizontal;
    QColor backgroundColor {};
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double contentSpacing = 0;
    double cornerRadius = 0;
    std::optional<QString> title {};
    QColor titleColor {};
    double titlePadding = 0;
    std::optional<FontData> font {};
    VerticalAlignment headerAlignment = VerticalAlignment::top;
    ShadowData shadow {};
};

} // namespace kx::design
