#include "design/text/DisplayText.h"

#include <algorithm>

namespace kx::design {

namespace {

/// Unicode's bidirectional formatting characters: marks, embeddings, overrides, isolates.
bool isBidiControl(char32_t c)
{
    return c == 0x061C // Arabic letter mark
        || c == 0x200E || c == 0x200F // left-to-right and right-to-left marks
        || (c >= 0x202A && c <= 0x202E) // embeddings, overrides and their pop
        || (c >= 0x2066 && c <= 0x2069); // isolates and their pop
}

} // namespace

QString displayText(const QString &text, int max)
{
    max = std::max(max, 0);
    // Cheap for the usual short text: fewer code units than `max` are fewer characters too.
    if (text.size() <= max)
        return text;
    qsizetype end = 0;
    int characters = 0;
    while (end < text.size() && characters < max) {
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
        ++characters;
    }
    if (end == text.size())
        return text;
    QString shown;
    shown.reserve(end + 1);
    for (qsizetype i = 0; i < end;) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (!isBidiControl(c))
            shown.append(text.mid(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    shown.append(QChar(0x2026));
    return shown;
}

} // namespace kx::design
