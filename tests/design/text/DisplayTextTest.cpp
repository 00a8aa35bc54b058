// The cut of a text from the web API before a widget lays it out.
#include "design/text/DisplayText.h"

#include <gtest/gtest.h>

using kx::design::displayText;

namespace {

// Appended after a cut.
const QString ellipsis(QChar(0x2026));
const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

TEST(DisplayTextTest, CutsAtWholeCharactersAndDropsBidiControlsBeforeTheEllipsis)
{
    const QString rlo(QChar(0x202E));
    const QString isolate(QChar(0x2067));
    const QString pop(QChar(0x2069));
    struct Case {
        const char *name;
        QString text;
        int max;
        QString shown;
    };
    // Worked cut: rlo, a, b, isolate, c, d are the first six units; dropping the controls leaves
    // abcd plus the ellipsis. Text within the limit keeps its controls.
    const Case cases[] = {
        { "short: as it is", QStringLiteral("12월 정기 점검"), 1000, QStringLiteral("12월 정기 점검") },
        { "short, with its controls: as it is", rlo + QStringLiteral("abc"), 1000, rlo + QStringLiteral("abc") },
        { "exactly the limit", QString(1000, QChar(0xD55C)), 1000, QString(1000, QChar(0xD55C)) },
        { "one over the limit", QString(1001, QChar(0xD55C)), 1000, QString(1000, QChar(0xD55C)) + ellipsis },
        { "pairs count once", face.repeated(4), 4, face.repeated(4) },
        { "a pair at the cut is kept whole", QStringLiteral("ab") + face + QStringLiteral("c"), 3,
            QStringLiteral("ab") + face + ellipsis },
        { "a pair after the cut is left out", QStringLiteral("abc") + face, 3, QStringLiteral("abc") + ellipsis },
        { "controls in the kept part go", rlo + QStringLiteral("ab") + isolate + QStringLiteral("cd") + pop + "ef", 6,
            QStringLiteral("abcd") + ellipsis },
        { "200,000 characters", rlo + QString(200000, QChar(0xD55C)), 1000, QString(999, QChar(0xD55C)) + ellipsis },
    };
    // The limit counts characters, a surrogate pair as one, and a text at exactly the limit gets
    // no ellipsis.
    for (const Case &c : cases)
        EXPECT_EQ(displayText(c.text, c.max), c.shown) << c.name;
}

} // namespace
