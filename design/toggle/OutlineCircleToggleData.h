#pragma once

#include <QColor>

namespace kx::design {

/// The look of an OutlineCircleToggle.
struct OutlineCircleToggleData {
    QColor enableColor;            ///< knob when on
    QColor disableColor;           ///< knob when off
    QColor borderColor;
    double borderWidth = 0;        ///< outline width, also an inset between lane and track edge
    QColor backgroundEnableColor;  ///< track when on
    QColor backgroundDisableColor; ///< track when off
    double size = 0;               ///< knob diameter
    double width = 0;              ///< lane the knob slides in
    double padding = 0;            ///< between lane and the outline inset, on every side
};

} // namespace kx::design
