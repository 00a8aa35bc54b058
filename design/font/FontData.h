#pragma once

#include "design/font/FontType.h"

#include <QFont>
#include <QString>

#include <optional>

namespace kx::design {

/// A text style: face by PostScript name, size, line height and kerning, all in points (= pixels).
struct FontData {
    /// The name that stands for the platform's interface face.
    static constexpr const char *systemFaceName = ".SFUI-Regular";

    QString fontName;
    double size = 0;
    double lineHeight = 0;
    double kerning = 0;
    FontType fontType = FontType::notoSansRegular;

    FontData() = default;
    /// `fontType` becomes the catalogue face named `fontName`, or notoSansRegular.
    FontData(const QString &fontName, double size, double lineHeight, double kerning);

    /// The face at the fixed size (pixel size, rounded to whole pixels); the default face when the name
    /// cannot be resolved.
    QFont font() const;
    /// Ascender + |descender| + leading of the face at `size`; `size` when no font of that name can be made.
    double height() const;
    /// The same style in the platform's interface face.
    FontData system() const;
    /// Whether the face has a glyph for U+2022 (bullet).
    bool isSupportBullet() const;

    /// The face for `fontName`, when it is a registered face, an installed family or the interface face.
    std::optional<QFont> resolvedFont() const;

    friend bool operator==(const FontData &, const FontData &) = default;
};

} // namespace kx::design
