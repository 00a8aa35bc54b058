/*
 * Cuts the text at grapheme boundaries, so combining marks and surrogate pairs stay together, and
 * puts a zero-width space between the pieces; an empty text gives an empty result.
 */
#include "design/format/TextFormatting.h"

#include <QTextBoundaryFinder>

namespace kx::design {

QString TextFormatting::byCharWrapping(const QString &text)
{
    QString result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end == start)
            continue;
        if (!result.isEmpty())
            result += QChar(0x200B);
        result += text.mid(start, end - start);
        start = end;
    }
    return result;
}

} // namespace kx::design
