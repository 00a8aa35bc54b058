/*
 * Builds the style records for drop-downs, popups, text fields and the bottom sheet as inline
 * functions that return designated-initializer records, all drawn from one shared set of fonts and
 * colours. Some records are derived from others: passwordField copies idField and adds icons, and
 * titleField takes its text settings from idField. Each call builds a fresh record, and any
 * SampleImages picture it uses is drawn anew.
 */
#pragma once

#include "design/dropdown/BoxDropDownData.h"
#include "design/input/TextFieldData.h"
#include "design/popup/PopupData.h"
#include "design/sheet/BottomSheetData.h"
#include "tests/design/gallery/SampleImages.h"

// The records the gallery shows the input and overlay components with; the gallery test checks the
// grab against the same values.
namespace kx::gallery::samples {

// The third value, 22, is the line height that the tests' expected heights add padding to.
inline const design::FontData regular14 { "Pretendard-Regular", 14, 22, -0.5 };
inline const design::FontData semiBold14 { "Pretendard-SemiBold", 14, 22, -0.5 };
inline const design::FontData medium12 { "Pretendard-Medium", 12, 18, -0.5 };
// Shared colours. The tests compare grabbed pixels against these same objects, so changing one
// moves both the drawing and the expectation.
inline const QColor gray60 { 0x5B, 0x61, 0x6B };
inline const QColor gray80 { 0xC8, 0xCC, 0xD2 };
inline const QColor gray95 { 0xF2, 0xF3, 0xF5 };
inline const QColor primary { 0x3D, 0x6B, 0xF5 };
inline const QColor alert { 0xE5, 0x48, 0x4D };

// Closed drop-down box: 7.5 above and below a 22-high line gives the 37-point height the test
// checks, and the 20-point arrow sits 12 from the right edge.
inline design::BoxDropDownData dropdownBox()
{
    return { .font = regular14,
        .textColor = gray60,
        .icon = SampleImages::arrow(),
        .iconSize = 20,
        .iconColor = gray60,
        .spacing = 0,
        .verticalPadding = 7.5,
        .textHorizontalPadding = 12,
        .iconHorizontalPadding = 12,
        .outlineWidth = 1,
        .outlineColor = gray80,
        .cornerRadius = 0,
        .backgroundColor = Qt::white };
}

// One list row style: 8 above and below a 22 line gives the 38-point rows the test expects.
inline design::BoxDropdownItemData row(const design::FontData &font, QColor text, QColor fill)
{
    return { .font = font,
        .textColor = text,
        .backgroundColor = fill,
        .horizontalPadding = 12,
        .verticalPadding = 8,
        .cornerRadius = 0 };
}

inline design::BoxDropdownListData dropdownList()
{
    // Positional arguments to make, then four row styles: regular text and semibold text, each on
    // white and on gray95. The 4 matches the row inset from the list's left edge that the test
    // checks.
    return design::BoxDropdownListData::make(1, gray80, Qt::white, 4, 0, 0, 0, row(regular14, gray80, Qt::white),
        row(semiBold14, gray60, Qt::white), row(regular14, gray80, gray95), row(semiBold14, gray60, gray95));
}

// Two buttons side by side, 10 apart, inside 30-point side padding and 20-point vertical padding.
// The test checks these gaps and the corner left by radius 8.
inline design::BasicTwoPopupData basicTwo()
{
    return { .buttonSpacing = 10,
        .buttonAlignment = design::ButtonAlignment::horizontal,
        .backgroundColor = Qt::white,
        .horizontalPadding = 30,
        .verticalPadding = 20,
        .contentSpacing = 20,
        .cornerRadius = 8,
        .title = QStringLiteral("연결"),
        .titleColor = Qt::black,
        .titlePadding = 10,
        .font = semiBold14,
        .shadow = { .color = QColor(0, 0, 0, 60), .radius = 8, .x = 0, .y = 2 } };
}

// No title or font, zero button spacing and square corners. The tests expect its divider to span
// the full card width and its buttons to reach the bottom edge.
inline design::DivideTwoPopupData divideTwo()
{
    return { .dividerColor = gray80,
        .dividerHeight = 20,
        .buttonSpacing = 0,
        .buttonAlignment = design::ButtonAlignment::horizontal,
        .backgroundColor = Qt::white,
        .horizontalPadding = 30,
        .verticalPadding = 20,
        .cornerRadius = 0,
        .title = std::nullopt,
        .titleColor = Qt::black,
        .titlePadding = 0,
        .font = std::nullopt,
        .shadow = { .color = QColor(0, 0, 0, 60), .radius = 8, .x = 0, .y = 2 } };
}

// No title and a transparent title colour. The darker, larger shadow is checked beside both the
// header and the card.
inline design::HeaderTwoPopupData headerTwo()
{
    return { .buttonSpacing = 10,
        .buttonAlignment = design::ButtonAlignment::horizontal,
        .backgroundColor = Qt::white,
        .horizontalPadding = 30,
        .verticalPadding = 6,
        .contentSpacing = 20,
        .cornerRadius = 0,
        .title = std::nullopt,
        .titleColor = Qt::transparent,
        .titlePadding = 0,
        .font = std::nullopt,
        .headerAlignment = design::VerticalAlignment::top,
        .shadow = { .color = QColor(0, 0, 0, 90), .radius = 10, .x = 0, .y = 4 } };
}

// Base field record, reused by passwordField and titleField: 13 above and below the 22 line gives
// the 48-high box the test checks.
inline design::DescriptionTextFieldData idField()
{
    return { .backgroundColor = Qt::white,
        .outlineWidth = 1,
        .outlineColor = gray80,
        .textColor = Qt::black,
        .font = regular14,
        .title = QStringLiteral("아이디"),
        .titleFont = medium12,
        .titleColor = gray60,
        .titleHorizontalPadding = 0,
        .titleSpacing = 8,
        .placeholder = QStringLiteral("아이디를 입력하세요"),
        .placeholderColor = gray80,
        .cornerRadius = 4,
        .verticalPadding = 13,
        .horizontalPadding = 16,
        .descriptionFont = medium12,
        .descriptionColor = alert,
        .descriptionHorizontalPadding = 0,
        .descriptionSpacing = 6 };
}

inline design::DescriptionTextFieldData passwordField()
{
    // Keeps every idField setting, then replaces the title and placeholder and adds a 24-point
    // icon 12 from the edge, which is where the test looks for it.
    auto data = idField();
    data.title = QStringLiteral("비밀번호");
    data.placeholder = QStringLiteral("비밀번호를 입력하세요");
    data.iconEnable = SampleImages::power(24);
    data.iconDisable = SampleImages::checkMark(24);
    data.iconSize = 24;
    data.iconPadding = 12;
    return data;
}

inline design::TitleTextFieldData titleField()
{
    // Text colour, font, title colour and placeholder come from idField. Its own 10-point padding
    // gives a 42-high box.
    const auto d = idField();
    return { .backgroundColor = gray95,
        .outlineWidth = 2,
        .outlineColor = primary,
        .textColor = d.textColor,
        .font = d.font,
        .title = QStringLiteral("제목"),
        .titleFont = std::nullopt,
        .titleColor = d.titleColor,
        .titleSpacing = 6,
        .placeholder = d.placeholder,
        .placeholderColor = d.placeholderColor,
        .cornerRadius = 8,
        .verticalPadding = 10,
        .horizontalPadding = 12 };
}

// No outline, only a 2-point primary underline along the box's bottom. 12 + 22 + 12 gives the 46
// height, and the icons are drawn at 24 but shown at iconSize 20.
inline design::UnderlineTextFieldData underlineField()
{
    return { .backgroundColor = gray95,
        .underlineHeight = 2,
        .underlineColor = primary,
        .textColor = Qt::black,
        .font = regular14,
        .title = std::nullopt,
        .placeholder = QStringLiteral("밑줄 입력란"),
        .placeholderColor = gray80,
        .verticalPadding = 12,
        .horizontalPadding = 12,
        .iconEnable = SampleImages::power(24),
        .iconDisable = SampleImages::checkMark(24),
        .iconSize = 20,
        .iconPadding = 10 };
}

// 10 + 80 + 10 gives the 100-high box the test expects.
inline design::MultilineTextFieldData multilineField()
{
    return { .backgroundColor = Qt::white,
        .outlineWidth = 1,
        .outlineColor = gray80,
        .textColor = Qt::black,
        .font = regular14,
        .title = QStringLiteral("문의 내용"),
        .titleFont = medium12,
        .titleColor = gray60,
        .titleSpacing = 8,
        .placeholder = QStringLiteral("내용을 입력하세요"),
        .placeholderColor = gray80,
        .cornerRadius = 4,
        .verticalPadding = 10,
        .horizontalPadding = 16,
        .height = 80.0 };
}

// The dim colour covers the area above the panel. A 16 top padding, two 46-point rows and a 24
// bottom padding give the 140-point panel the test checks.
inline design::BasicBottomSheetData sheet()
{
    return { .dimmColor = QColor(0, 0, 0, 100),
        .backgroundColor = Qt::white,
        .cornerRadius = 16,
        .horizontalPadding = 0,
        .topPadding = 16,
        .bottomPadding = 24 };
}

inline design::BasicBottomSheetItemData sheetRow(bool selected)
{
    // Selected rows switch to primary semibold text on gray95 and get a right-aligned 20-point
    // check, while other rows have no icon. QColor(Qt::white) gives both ternary branches the same
    // type.
    return { .textColor = selected ? primary : gray60,
        .font = selected ? semiBold14 : regular14,
        .backgroundColor = selected ? gray95 : QColor(Qt::white),
        .cornerRaius = 0,
        .verticalPadding = 12,
        .horizontalPadding = 20,
        .icon = selected ? std::optional<QImage>(SampleImages::checkMark(20)) : std::nullopt,
        .iconColor = primary,
        .iconAlignment = design::IconAlignment::right,
        .iconSize = 20,
        .spacing = 8 };
}

} // namespace kx::gallery::samples
