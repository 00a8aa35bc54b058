/*
 * Builds two gallery pages that show the label widgets of the design library with sample texts,
 * icons from SampleImages, and colours and fonts shared at file scope. Every style is given as a
 * positional brace list, so each list must follow the member order of its record type. Reordering
 * a record's members would silently change these samples. The captions name the variant each
 * sample is meant to show.
 */
#include "design/label/FillBoxLabel.h"
#include "design/label/FillCircleLabel.h"
#include "design/label/IconLabel.h"
#include "design/label/ImageLabel.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/label/OutlineCircleLabel.h"
#include "design/label/UnderlineLabel.h"
#include "design/label/VerticalFillBoxLabel.h"
#include "design/label/VerticalOutlineBoxLabel.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"
#include "tests/design/gallery/SampleImages.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

// File-scope constants are shared by both pages. They are built during static initialisation,
// before any page widget exists.
const QColor accent(0x3D, 0x6B, 0xF5);
const QColor ink(0x33, 0x33, 0x33);
const QColor line(0xD9, 0xDC, 0xE1);
const FontData button("Pretendard-SemiBold", 16, 24, -0.5);
const FontData small("Pretendard-Medium", 13, 18, -0.5);
// Two blue colour stops with two point arguments. The gradient is used by the third
// OutlineBoxLabel, which the caption calls the gradient border, and by the FillBoxLabel.
const LinearGradient blueGradient
    = LinearGradient::colors({ QColor(0x5B, 0x8C, 0xFF), QColor(0x3D, 0x4F, 0xE0) }, { 0, 0.5 }, { 1, 0.5 });

// This page has the horizontal box labels: three outlined variants and one filled variant.
QWidget *boxLabels()
{
    // The third OutlineBoxLabel passes no icon (std::nullopt with size 0) and passes blueGradient
    // where the other two pass std::nullopt. Its text is a key-like string shown exactly as
    // written.
    return columnOf({
        caption(QStringLiteral("OutlineBoxLabel: icon left · icon right · gradient border")),
        new OutlineBoxLabel({ QStringLiteral("연결하기"), Qt::white, button, SampleImages::power(), 20, Qt::white,
            IconAlignment::left, accent, {}, accent, std::nullopt, 1, 8, 16, 12, 8 }),
        new OutlineBoxLabel({ QStringLiteral("연결 해제"), accent, button, SampleImages::arrow(), 18, accent,
            IconAlignment::right, Qt::white, {}, accent, std::nullopt, 1, 6, 16, 12, 8 }),
        new OutlineBoxLabel({ QStringLiteral("Do_Connect"), ink, button, std::nullopt, 0, ink, IconAlignment::left,
            Qt::white, {}, line, blueGradient, 2, 0, 16, 12, 24 }),
        caption(QStringLiteral("FillBoxLabel: gradient in front of the colour")),
        new FillBoxLabel({ QStringLiteral("결제하기"), Qt::white, button, SampleImages::checkMark(), 18, Qt::white,
            IconAlignment::left, 8, 16, 12, Qt::gray, blueGradient, 8 }),
    });
}

// This page has the remaining label kinds, grouped in rows under one caption each.
QWidget *otherLabels()
{
    // The third VerticalFillBoxLabel has an empty text, so it shows the check-mark icon alone on a
    // green fill. Each circle label sets a size of 28 with spacing 8, and the ImageLabels use a
    // 28-point badge.
    return columnOf({
        caption(QStringLiteral("VerticalOutlineBoxLabel · VerticalFillBoxLabel")),
        rowOf({ new VerticalOutlineBoxLabel({ QStringLiteral("설정"), ink, small, SampleImages::power(), 24, accent,
                    Qt::white, {}, line, std::nullopt, 1, 6, 10, 14, 10 }),
            new VerticalFillBoxLabel({ QStringLiteral("공지"), Qt::white, small, SampleImages::arrow(), 24, Qt::white,
                accent, {}, 6, 10, 14, 10 }),
            new VerticalFillBoxLabel({ QString(), Qt::white, small, SampleImages::checkMark(), 24, Qt::white,
                QColor(0x2E, 0xB8, 0x72), {}, 6, 10, 10, 10 }) }),
        caption(QStringLiteral("FillCircleLabel · OutlineCircleLabel")),
        rowOf({ new FillCircleLabel({ QStringLiteral("연결됨"), ink, small, SampleImages::checkMark(), Qt::white, 14,
                    IconAlignment::left, accent, std::nullopt, 28, 8 }),
            new OutlineCircleLabel({ QStringLiteral("전원"), ink, small, SampleImages::power(), accent, 14,
                IconAlignment::right, accent, std::nullopt, Qt::white, std::nullopt, 2, 28, 8 }) }),
        caption(QStringLiteral("IconLabel left · top · ImageLabel right · bottom")),
        rowOf({ new IconLabel({ QStringLiteral("공지사항"), ink, accent, small, SampleImages::arrow(),
                    IconLabelAlignment::left, 16, 4 }),
            new IconLabel(
                { QStringLiteral("설정"), ink, accent, small, SampleImages::power(), IconLabelAlignment::top, 20, 4 }),
            new ImageLabel(
                { QStringLiteral("이벤트"), ink, small, SampleImages::badge(), IconLabelAlignment::right, 28, 6 }),
            new ImageLabel(
                { QStringLiteral("배지"), ink, small, SampleImages::badge(), IconLabelAlignment::bottom, 28, 4 }) }),
        caption(QStringLiteral("UnderlineLabel")),
        new UnderlineLabel({ QStringLiteral("아이디 찾기"), QColor(0x80, 0x86, 0x8F), small, 2 }),
    });
}

} // namespace

// Registers both builders as separate pages with their titles.
KX_GALLERY_PAGE(60, "Labels: boxes", boxLabels);
KX_GALLERY_PAGE(61, "Labels: vertical, circle, icon, image, underline", otherLabels);
