/*
 * Checks ColorFormat::toHex against a table of colours: six hex digits without alpha, eight with
 * alpha appended last, other colour models converted to RGB first, and an invalid QColor giving
 * black without an alpha pair.
 */
#include "design/format/ColorFormat.h"

#include "tests/design/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kx::design;

TEST(ColorFormatTest, HexTexts)
{
    struct Case {
        QColor color;
        bool alpha;
        const char *expected;
    };
    // A half channel, 0.5, is expected as 7F rather than 80, both alone and as alpha.
    const Case cases[] = {
        {QColor::fromRgbF(1, 0, 0, 1), false, "#FF0000"},
        {QColor::fromRgbF(1, 0, 0, 1), true, "#FF0000FF"},
        {QColor::fromRgbF(0.5, 0.5, 0.5, 1), false, "#7F7F7F"},
        {QColor::fromRgbF(0.5, 0.5, 0.5, 0.5), true, "#7F7F7F7F"},
        {QColor(0x12, 0xAB, 0xEF), false, "#12ABEF"},
        {QColor(Qt::transparent), true, "#00000000"},
        // Other colour models are converted to RGB first.
        {QColor::fromHsvF(0, 1, 1), false, "#FF0000"},
        {QColor::fromCmykF(0, 0, 0, 1), false, "#000000"},
        // A colour without an RGB form.
        {QColor(), false, "#000000"},
        {QColor(), true, "#000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorFormat::toHex(c.color, c.alpha), c.expected) << c.expected;
}
