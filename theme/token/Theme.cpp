/*
 * Holds the theme's colour, gradient, font and spring tokens, each built on its first call and
 * kept in a function-local static for the rest of the run. Colour tokens look up their asset once
 * through `named`. Gradients are built from colour tokens, so their first call also fixes those
 * colours. Font tokens differ only in face, size and line height.
 */
#include "theme/token/Theme.h"

#include "app/theme/AssetCatalogue.h"

namespace kx::theme {

QColor Color::named(const QString &assetName)
{
    const auto argb = AssetCatalogue::colorValue(assetName);
    // An asset the catalogue has no colour for gives a default-constructed, invalid QColor, not a
    // fallback colour.
    return argb ? QColor::fromRgba(*argb) : QColor();
}

// Each token returns a reference to its own static, so callers may hold it. The lookup runs once,
// so a name that misses on the first call stays invalid for the rest of the run.
#define KX_COLOR_TOKEN(member, asset)                                                                                  \
    const QColor &Color::member()                                                                                      \
    {                                                                                                                  \
        static const QColor value = named(QStringLiteral(asset));                                                      \
        return value;                                                                                                  \
    }
KX_COLOR_TOKEN(primaryMain, "Primary_Main")
KX_COLOR_TOKEN(primaryLight, "Primary_Light")
KX_COLOR_TOKEN(primaryDark, "Primary_Dark")
KX_COLOR_TOKEN(primaryBase, "Primary_Base")
KX_COLOR_TOKEN(secondaryMain, "Secondary_Main")
KX_COLOR_TOKEN(gray60, "Gray_60")
KX_COLOR_TOKEN(gray70, "Gray_70")
KX_COLOR_TOKEN(gray75, "Gray_75")
KX_COLOR_TOKEN(gray80, "Gray_80")
KX_COLOR_TOKEN(gray85, "Gray_85")
KX_COLOR_TOKEN(gray90, "Gray_90")
KX_COLOR_TOKEN(gray95, "Gray_95")
KX_COLOR_TOKEN(dim10, "Dim_10")
KX_COLOR_TOKEN(dim20, "Dim_20")
KX_COLOR_TOKEN(dim40, "Dim_40")
KX_COLOR_TOKEN(error, "Error")
#undef KX_COLOR_TOKEN

const design::LinearGradient &Gradient::primaryLightToDark()
{
    // The start and end points sit at mid-height on the left and right edges, so the colour
    // changes only horizontally.
    static const design::LinearGradient value
        = design::LinearGradient::colors({ Color::primaryLight(), Color::primaryDark() }, { 0, 0.5 }, { 1, 0.5 });
    return value;
}

const design::LinearGradient &Gradient::primaryBaseToDark()
{
    static const design::LinearGradient value
        = design::LinearGradient::colors({ Color::primaryBase(), Color::primaryDark() }, { 0, 0.5 }, { 1, 0.5 });
    return value;
}

design::LinearGradient Gradient::empty()
{
    // Unlike the other tokens, this one is built anew on every call and returned by value.
    return design::LinearGradient::colors({});
}

// Every style passes -0.5 as the fourth argument. For example, semiBold18 is 18 with line height
// 28.
#define KX_FONT_TOKEN(member, face, size, lineHeight)                                                                  \
    const design::FontData &Font::member()                                                                             \
    {                                                                                                                  \
        static const design::FontData value(QStringLiteral(face), size, lineHeight, -0.5);                             \
        return value;                                                                                                  \
    }
KX_FONT_TOKEN(regular14, "Pretendard-Regular", 14, 22)
KX_FONT_TOKEN(regular16, "Pretendard-Regular", 16, 26)
KX_FONT_TOKEN(medium14, "Pretendard-Medium", 14, 22)
KX_FONT_TOKEN(semiBold14, "Pretendard-SemiBold", 14, 22)
KX_FONT_TOKEN(semiBold16, "Pretendard-SemiBold", 16, 26)
KX_FONT_TOKEN(semiBold18, "Pretendard-SemiBold", 18, 28)
KX_FONT_TOKEN(bold14, "Pretendard-Bold", 14, 22)
#undef KX_FONT_TOKEN

const Spring &buttonSpring()
{
    // Response 0.15 s and damping fraction 0.7. A fraction below 1 is under-damped, so the press
    // overshoots slightly. `animation()` does not use the zero blend duration.
    static const Spring value { 0.15, 0.7, 0 };
    return value;
}

} // namespace kx::theme
