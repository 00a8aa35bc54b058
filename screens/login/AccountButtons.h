#pragma once

#include "design/button/DesignButton.h"

namespace kx::account {

/// A look of a StatusButtonStyle: a new `Label` drawn from `data`.
template <typename Label, typename Data> design::StatusButtonStyle::Look look(const Data &data)
{
    return [data] { return new Label(data); };
}

/// A button showing `label`, styled with `style`.
inline design::DesignButton *statusButton(QWidget *label, design::StatusButtonStyle style, QWidget *parent)
{
    auto *button = new design::DesignButton(label, parent);
    button->setStyle(style);
    return button;
}

} // namespace kx::account
