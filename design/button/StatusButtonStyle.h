#pragma once

#include "design/animation/Animation.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace kx::design {

/// Shows caller-supplied views for the pressed and the hovered look of a button, centred on its label;
/// the label keeps giving the button its size. Each button makes its own views from the factories.
struct StatusButtonStyle {
    using Look = std::function<QWidget *()>;

    Look press;
    Look hover; ///< empty: the button has no hover look
    std::optional<Animation> animation;

    StatusButtonStyle(Look press, Look hover = {}, std::optional<Animation> animation = std::nullopt)
        : press(std::move(press))
        , hover(std::move(hover))
        , animation(std::move(animation))
    { }
};

} // namespace kx::design
