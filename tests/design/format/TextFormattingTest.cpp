/*
 * Checks that TextFormatting::byCharWrapping puts a zero-width space between each pair of
 * user-perceived characters, with none at either end.
 */
#include "design/format/TextFormatting.h"

#include "tests/design/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kx::design;

TEST(TextFormattingTest, ByCharWrappingSeparatesUserPerceivedCharacters)
{
    const QString zwsp(QChar(0x200B));
    struct Case {
        QString text;
        QString expected;
    };
    // A base letter with its combining accent, and an emoji stored as a surrogate pair, each count
    // as one character.
    const Case cases[] = {
        {"abc", "a" + zwsp + "b" + zwsp + "c"},
        {"", ""},
        {"a", "a"},
        {QString::fromUtf8("공지"), QString::fromUtf8("공") + zwsp + QString::fromUtf8("지")},
        // A letter with a combining accent and an emoji outside the basic plane stay whole.
        {QString::fromUtf8("e\u0301x"), QString::fromUtf8("e\u0301") + zwsp + "x"},
        {QString::fromUtf8("\U0001F600!"), QString::fromUtf8("\U0001F600") + zwsp + "!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFormatting::byCharWrapping(c.text), c.expected) << c.text.toStdString();
}
