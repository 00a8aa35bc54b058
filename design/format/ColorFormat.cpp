/*
 * Formats a colour as uppercase hex text after converting it to RGB.
 */
#include "design/format/ColorFormat.h"

namespace kx::design {

QString ColorFormat::toHex(const QColor &color, bool alpha)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    const QColor rgb = color.toRgb();
    // Truncates rather than rounds: a fraction of 0.999 gives 254 (FE).
    auto channel = [](float fraction) { return int(fraction * 255.0f); };
    const int r = channel(rgb.redF());
    const int g = channel(rgb.greenF());
    const int b = channel(rgb.blueF());
    if (alpha)
        return QString::asprintf("#%02X%02X%02X%02X", r, g, b, channel(rgb.alphaF()));
    return QString::asprintf("#%02X%02X%02X", r, g, b);
}

} // namespace kx::design
