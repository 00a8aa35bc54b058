#pragma once

#include <QColor>
#include <QString>

namespace kx::design {

/// Colours as text, for the documents the web views generate.
class ColorFormat {
public:
    /// "#RRGGBB", or "#RRGGBBAA" with `alpha`; each channel is its fraction times 255,
    /// truncated. A colour that has no RGB form gives "#000000".
    static QString toHex(const QColor &color, bool alpha);
};

} // namespace kx::design
