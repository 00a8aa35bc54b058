/*
 * Backs the FontType catalogue with one table, indexed by Case value, that holds each face's
 * PostScript name and family. Name look-up, family look-up and web-font markup all read it, so its
 * rows must follow the enum's order. fromRawValue is a linear scan over the rows. webFontURL picks
 * fixed link markup for each family.
 */
#include "design/font/FontType.h"

namespace kx::design {

namespace {

struct Entry {
    const char *postScriptName;
    const char *family;
};

// Row i describes enum value i; reordering one side without the other swaps names between faces.
constexpr std::array<Entry, FontType::caseCount> entries {{
    {"NotoSansKR-Bold", "Noto Sans KR"},
    {"NotoSansKR-SemiBold", "Noto Sans KR"},
    {"NotoSansKR-Medium", "Noto Sans KR"},
    {"NotoSansKR-Regular", "Noto Sans KR"},
    {"Pretendard-Bold", "Pretendard"},
    {"Pretendard-SemiBold", "Pretendard"},
    {"Pretendard-Medium", "Pretendard"},
    {"Pretendard-Regular", "Pretendard"},
    {"Pretendard-Light", "Pretendard"},
    {"SUIT-ExtraBold", "SUIT"},
    {"SUIT-Bold", "SUIT"},
    {"SUIT-SemiBold", "SUIT"},
    {"SUIT-Medium", "SUIT"},
    {"SUIT-Regular", "SUIT"},
    {"SUITE-Bold", "SUITE"},
    {"SUITE-SemiBold", "SUITE"},
    {"SUITE-Medium", "SUITE"},
    {"SUITE-Regular", "SUITE"},
}};

// Public web-font stylesheets of the four families.
constexpr const char *notoStylesheetHost = "https://fonts.googleapis.com";
constexpr const char *notoFontFileHost = "https://fonts.gstatic.com";
constexpr const char *notoStylesheet = "https://fonts.googleapis.com/css2?family=Noto+Sans+KR:wght@100..900&display=swap";
constexpr const char *pretendardStylesheet =
    "https://cdn.jsdelivr.net/gh/orioncactus/pretendard@v1.3.9/dist/web/static/pretendard.min.css";
constexpr const char *suitStylesheet = "https://cdn.jsdelivr.net/gh/sun-typeface/SUIT@2/fonts/static/woff2/SUIT.css";
constexpr const char *suiteStylesheet = "https://cdn.jsdelivr.net/gh/sun-typeface/SUITE@2/fonts/static/woff2/SUITE.css";

} // namespace

std::optional<FontType> FontType::fromRawValue(const QString &rawValue)
{
    // The first exact match wins; the names are distinct, so at most one row matches.
    for (int i = 0; i < caseCount; ++i) {
        if (rawValue == QLatin1String(entries[i].postScriptName))
            return FontType(static_cast<Case>(i));
    }
    return std::nullopt;
}

const std::array<FontType, FontType::caseCount> &FontType::allCases()
{
    // Built once on first call, in the enum's declaration order.
    static const std::array<FontType, caseCount> cases = [] {
        std::array<FontType, caseCount> all {
            notoSansBold, notoSansSemiBold, notoSansMedium, notoSansRegular, pretendardBold, pretendardSemiBold,
            pretendardMedium, pretendardRegular, pretendardLight, suitExtraBold, suitBold, suitSemiBold,
            suitMedium, suitRegular, suiteBold, suiteSemiBold, suiteMedium, suiteRegular,
        };
        return all;
    }();
    return cases;
}

QString FontType::rawValue() const { return QString::fromLatin1(entries[m_case].postScriptName); }

QString FontType::familiyName() const { return QString::fromLatin1(entries[m_case].family); }

QString FontType::webFontURL() const
{
    const QString family = familiyName();
    // Markup depends only on the family, so every face of one family returns identical text.
    if (family == QLatin1String("Noto Sans KR")) {
        return QStringLiteral("<link rel=\"preconnect\" href=\"%1\">\n"
                              "<link rel=\"preconnect\" href=\"%2\" crossorigin>\n"
                              "<link rel=\"stylesheet\" href=\"%3\">")
            .arg(QLatin1String(notoStylesheetHost), QLatin1String(notoFontFileHost), QLatin1String(notoStylesheet));
    }
    if (family == QLatin1String("Pretendard")) {
        return QStringLiteral("<link rel=\"stylesheet\" as=\"style\" crossorigin href=\"%1\" />")
            .arg(QLatin1String(pretendardStylesheet));
    }
    // Any family other than the first two lands here: only an exact match on the third family's
    // name takes its sheet, and anything else gets the fourth family's sheet.
    const char *sheet = family == QLatin1String("SUIT") ? suitStylesheet : suiteStylesheet;
    return QStringLiteral("<link href=\"%1\" rel=\"stylesheet\">").arg(QLatin1String(sheet));
}

} // namespace kx::design
