/*
 * Maps a face name to a CSS weight string by looking up its last hyphen-separated piece,
 * lowercased, in a fixed table.
 */
#include "design/font/CssFontWeight.h"

#include <QStringList>

namespace kx::design {

QString cssFontWeight(const QString &fontName)
{
    // A name without "-" is used whole; "Face-SemiBold" gives "semibold", hence "600".
    const QString piece = fontName.split(QLatin1Char('-')).last().toLower();
    static const struct {
        const char *piece;
        const char *weight;
    } table[] = {
        {"thin", "100"},      {"extralight", "200"}, {"light", "300"}, {"regular", "400"},
        {"normal", "400"},    {"medium", "500"},     {"semibold", "600"}, {"demibold", "600"},
        {"bold", "700"},      {"extrabold", "800"},  {"heavy", "800"}, {"black", "900"},
    };
    for (const auto &row : table) {
        if (piece == QLatin1String(row.piece))
            return QString::fromLatin1(row.weight);
    }
    // "Face-BoldItalic" gives "bolditalic", which is not listed, so it falls to "400".
    return QStringLiteral("400");
}

} // namespace kx::design
