#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace kx::design {

/// The catalogue of font faces the view library knows, by PostScript name.
class FontType {
public:
    enum Case {
        notoSansBold,
        notoSansSemiBold,
        notoSansMedium,
        notoSansRegular,
        pretendardBold,
        pretendardSemiBold,
        pretendardMedium,
        pretendardRegular,
        pretendardLight,
        suitExtraBold,
        suitBold,
        suitSemiBold,
        suitMedium,
        suitRegular,
        suiteBold,
        suiteSemiBold,
        suiteMedium,
        suiteRegular,
    };
    static constexpr int caseCount = 18;

    constexpr FontType(Case value) : m_case(value) { }

    /// Exact, case-sensitive match on the PostScript name.
    static std::optional<FontType> fromRawValue(const QString &rawValue);
    static const std::array<FontType, caseCount> &allCases();

    Case value() const { return m_case; }
    /// The face's PostScript name; a face file's name must contain it.
    QString rawValue() const;
    /// The font-family name web pages use.
    QString familiyName() const;
    /// Markup for a page's head that loads the face's family from its public web-font stylesheet.
    QString webFontURL() const;

    friend bool operator==(FontType a, FontType b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(FontType type, size_t seed = 0) { return qHash(type.rawValue(), seed); }

} // namespace kx::design

template <>
struct std::hash<kx::design::FontType> {
    size_t operator()(kx::design::FontType type) const noexcept { return qHash(type.rawValue()); }
};
