#pragma once

#include <QString>

class QWidget;

namespace kx::design {

/// Gives the library's interactive components (DesignButton, SquareCheckbox, OutlineCircleToggle,
/// TabBarItem, the drop-down list's BoxDropdownRow) their accessible role, name, state and press action, and the styled
/// texts theirs as static text. The name is the widget's accessible name when one is set, otherwise the text it shows.
/// Called by the components themselves; safe to call more than once.
void installDesignAccessibility();

/// The texts `view` shows (the library's styled texts and Qt labels inside it that are not
/// hidden), in the order they were made, separated by spaces.
QString visibleText(const QWidget *view);

} // namespace kx::design
