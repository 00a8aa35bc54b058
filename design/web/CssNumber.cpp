/*
 * Writes numbers in fixed notation, never in exponent form; px() adds the unit to exactly that
 * text.
 */
#include "design/web/CssNumber.h"

#include <QLocale>

namespace kx::design {

QString CssNumber::text(double value)
{
    QString digits = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole number prints without a point, so the fractional digit is added here.
    if (!digits.contains(QLatin1Char('.')))
        digits += QStringLiteral(".0");
    return digits;
}

QString CssNumber::px(double value)
{
    return text(value) + QStringLiteral("px");
}

} // namespace kx::design
