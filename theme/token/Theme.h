#pragma once

#include "design/animation/Animation.h"
#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>

namespace kx::theme {

/// The colour tokens: catalogue colours by asset name. A token does not check its asset:
/// a name the catalogue lacks gives an invalid colour, which draws nothing.
struct Color {
    static const QColor &primaryMain();
    static const QColor &primaryLight();
    static const QColor &primaryDark();
    static const QColor &primaryBase();
    static const QColor &secondaryMain();
    static const QColor &gray60();
    static const QColor &gray70();
    static const QColor &gray75();
    static const QColor &gray80();
    static const QColor &gray85();
    static const QColor &gray90();
    static const QColor &gray95();
    static const QColor &dim10();
    static const QColor &dim20();
    static const QColor &dim40();
    static const QColor &error();

    /// The token's colour for an asset name (the lookup every token makes once).
    static QColor named(const QString &assetName);
};

/// The two brand gradients, leading to trailing edge.
struct Gradient {
    static const design::LinearGradient &primaryLightToDark();
    static const design::LinearGradient &primaryBaseToDark();
    /// No colours, top to bottom: for records that want a gradient where none is drawn.
    static design::LinearGradient empty();
};

/// The text styles of the Pretendard family.
struct Font {
    static const design::FontData &regular14();
    static const design::FontData &regular16();
    static const design::FontData &medium14();
    static const design::FontData &semiBold14();
    static const design::FontData &semiBold16();
    static const design::FontData &semiBold18();
    static const design::FontData &bold14();
};

/// A spring timing: settles in `response` seconds, under-damped below a fraction of 1.
struct Spring {
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;

    design::Animation animation() const { return design::Animation::spring(response, dampingFraction); }
    friend bool operator==(const Spring &, const Spring &) = default;
};

/// The press animation of buttons.
const Spring &buttonSpring();

} // namespace kx::theme
