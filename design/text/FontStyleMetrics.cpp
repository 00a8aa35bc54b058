/*
 * With lineHeight 24 and a natural height of 18, the spacing is 6 and the padding is 3.
 */
#include "design/text/FontStyleMetrics.h"

namespace kx::design {

FontStyleMetrics FontStyleMetrics::of(const FontData &style)
{
    FontStyleMetrics metrics;
    metrics.naturalHeight = style.height();
    metrics.lineSpacing = style.lineHeight - metrics.naturalHeight;
    metrics.padding = metrics.lineSpacing * 0.5;
    return metrics;
}

} // namespace kx::design
