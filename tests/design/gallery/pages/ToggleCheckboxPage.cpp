/*
 * Builds one gallery page of SquareCheckbox and OutlineCircleToggle samples. checkbox() and
 * toggle() build their style records positionally, so the values must follow each record's member
 * order. Two toggles use a zero-length linear animation, and a third uses a spring animation so
 * tapping it shows the motion.
 */
#include "design/toggle/OutlineCircleToggle.h"
#include "design/toggle/SquareCheckbox.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"
#include "tests/design/gallery/SampleImages.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

// A set box gets the check-mark image and accent fill and border; a cleared box gets no image, a
// white fill and a grey border. A nullopt text gives the box-only sample.
SquareCheckboxData checkbox(bool set, std::optional<QString> text)
{
    const QColor accent(0x3D, 0x6B, 0xF5);
    return { FontData("Pretendard-Medium", 14, 20, -0.5), std::move(text), QColor(0x33, 0x33, 0x33), 8, 20,
        set ? std::optional<QImage>(SampleImages::checkMark()) : std::nullopt, 14, 4, set ? accent : QColor(Qt::white),
        Qt::white, 1, set ? accent : QColor(0xC4, 0xC8, 0xCF) };
}

// One shared toggle style: white and greys for the off parts, accent blue, then the numbers 14, 30
// and 2 that the caption also lists.
OutlineCircleToggleData toggle()
{
    return { Qt::white, QColor(0xC4, 0xC8, 0xCF), QColor(0xD9, 0xDC, 0xE1), 1, QColor(0x3D, 0x6B, 0xF5),
        QColor(0xF1, 0xF3, 0xF6), 14, 30, 2 };
}

QWidget *togglePage()
{
    // Only this toggle animates, using a spring; the other two use linear(0), so they show their
    // end states with no motion.
    auto *liveToggle = new OutlineCircleToggle(false, toggle(), Animation::spring(0.3, 1.0));
    return columnOf({
        caption(QStringLiteral("SquareCheckbox: set · cleared · box only · circular")),
        rowOf({ new SquareCheckbox(checkbox(true, QStringLiteral("아이디 저장"))),
            new SquareCheckbox(checkbox(false, QStringLiteral("자동 로그인"))) }),
        rowOf({ new SquareCheckbox(checkbox(true, std::nullopt)), new SquareCheckbox([] {
                   // The same as the set box-only sample except for cornerRadius 10, which the
                   // caption lists as the circular variant.
                   auto data = checkbox(true, std::nullopt);
                   data.cornerRadius = 10;
                   return data;
               }()) }),
        caption(QStringLiteral("OutlineCircleToggle 14/30/2/1: off · on · tap me")),
        rowOf({ new OutlineCircleToggle(false, toggle(), Animation::linear(0)),
            new OutlineCircleToggle(true, toggle(), Animation::linear(0)), liveToggle }),
    });
}

} // namespace

KX_GALLERY_PAGE(40, "Check box and toggle", togglePage);
