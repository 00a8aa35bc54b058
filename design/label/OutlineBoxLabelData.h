#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// The application's main button label: text and optional icon in a row, in a full-width rounded box
/// with a border.
struct OutlineBoxLabelData {
    QString text {}; ///< drawn as given: callers localise
    QColor textColor {};
    FontData font {};
    std::optional<QImage> icon {};
    double iconSize = 0;
    QColor iconColor {};
    IconAlignment iconAlignment = IconAlignment::left;
    QColor backgroundColor {}; ///< directly behind the content
    LinearGradient background {}; ///< behind backgroundColor
    QColor borderColor {}; ///< used when `border` is absent
    std::optional<LinearGradient> border {};
    double borderWidth = 0;
    double spacing = 0;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;
};

} // namespace kx::design
