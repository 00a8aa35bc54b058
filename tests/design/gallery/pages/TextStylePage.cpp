/*
 * Builds one gallery page with three StyledText samples: one single line, one three-line text and
 * one centred two-line text. Each sample gets a translucent red border on its top and bottom
 * edges, so the height of its box can be compared with the line height in its FontData.
 */
#include "design/shape/EdgeBorder.h"
#include "design/text/StyledText.h"
#include "design/text/ViewModifiers.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

// A text with its line boxes outlined, so the exact line height shows.
QWidget *framed(StyledText *text)
{
    // A 1-point border on the top and bottom edges only, in red at alpha 160, so it stays visible
    // over the text without hiding it.
    border(text, 1, { EdgeBorder::Edge::top, EdgeBorder::Edge::bottom }, QColor(0xFF, 0x5A, 0x5A, 160));
    return text;
}

QWidget *textStylePage()
{
    auto *one = new StyledText(
        QStringLiteral("14 / 22 한 줄 텍스트"), FontData("Pretendard-Regular", 14, 22, -0.5), QColor(0x33, 0x33, 0x33));
    // Wrapping is off, so only the explicit newlines break lines; with 22-point lines, the
    // three-line sample is expected to be 66 points tall.
    one->setWordWrap(false);
    auto *three = new StyledText(QStringLiteral("여러 줄 텍스트는\n줄마다 정확히 22포인트를\n차지합니다"),
        FontData("Pretendard-Medium", 14, 22, -0.5), QColor(0x33, 0x33, 0x33));
    three->setWordWrap(false);
    auto *centred = new StyledText(QStringLiteral("가운데 정렬\n두 번째 줄입니다"),
        FontData("Pretendard-SemiBold", 16, 26, -0.5), QColor(0x3D, 0x6B, 0xF5));
    centred->setWordWrap(false);
    // Centring applies to each line, so the shorter second line shows the alignment.
    centred->setTextAlignment(Qt::AlignHCenter);
    return columnOf({ caption(QStringLiteral("line boxes outlined (top and bottom edge borders)")), framed(one),
        framed(three), framed(centred) });
}

} // namespace

KX_GALLERY_PAGE(20, "Text styles", textStylePage);
