/*
 * Turns a text style into a concrete QFont by trying three sources in order: a face registered
 * through the font loader, the platform interface face, and an installed family of that name. The
 * fallback font, the height metric and the bullet test all build on that one resolution.
 */
#include "design/font/FontData.h"

#include "design/font/FontLoader.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtMath>

namespace kx::design {

FontData::FontData(const QString &fontName, double size, double lineHeight, double kerning)
    : fontName(fontName)
    , size(size)
    , lineHeight(lineHeight)
    , kerning(kerning)
    , fontType(FontType::fromRawValue(fontName).value_or(FontType::notoSansRegular))
{
}

std::optional<QFont> FontData::resolvedFont() const
{
    QFont font;
    if (const auto face = FontLoader::registeredFace(fontName)) {
        font = QFont(face->family);
        // The OS/2 weight class stored at registration goes straight through as QFont::Weight,
        // which uses the same 100–900 scale.
        font.setWeight(QFont::Weight(face->weight));
        font.setStyle(face->style);
    } else if (fontName == QLatin1String(systemFaceName)) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else if (!fontName.isEmpty() && QFontDatabase::families().contains(fontName)) {
        font = QFont(fontName);
    } else {
        return std::nullopt;
    }
    // Rounded and clamped to at least one pixel: 0.4 gives 1 and 13.6 gives 14.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

QFont FontData::font() const
{
    if (auto resolved = resolvedFont())
        return *resolved;
    // An unresolvable name still yields a usable font of the right pixel size.
    QFont fallback;
    fallback.setPixelSize(qMax(1, qRound(size)));
    return fallback;
}

double FontData::height() const
{
    const auto resolved = resolvedFont();
    if (!resolved)
        return size;
    const QFontMetricsF metrics(*resolved);
    return metrics.ascent() + qAbs(metrics.descent()) + metrics.leading();
}

FontData FontData::system() const { return FontData(QString::fromLatin1(systemFaceName), size, lineHeight, kerning); }

bool FontData::isSupportBullet() const
{
    const auto resolved = resolvedFont();
    if (!resolved)
        return false;
    const QRawFont raw = QRawFont::fromFont(*resolved);
    if (!raw.isValid())
        return false;
    // Glyph index 0 is the font's missing-glyph glyph, so it counts as having no bullet.
    const auto glyphs = raw.glyphIndexesForString(QString(QChar(0x2022)));
    return !glyphs.isEmpty() && glyphs.first() != 0;
}

} // namespace kx::design
