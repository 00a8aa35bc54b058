/*
 * Registers a gallery page that shows, under captions in one column, two highlighted-text widgets
 * and horizontal and vertical dividers in several colours and thicknesses.
 */
#include "design/divider/DashDivider.h"
#include "design/divider/FrontHighlightText.h"
#include "design/divider/HighlightText.h"
#include "design/divider/LineDivider.h"
#include "design/divider/VerticalDivider.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

QWidget *dividersPage()
{
    const FontData regular("Pretendard-Regular", 14, 22, -0.5);
    const FontData bold("Pretendard-Bold", 14, 22, -0.5);
    // Vertical dividers sit between captions in their own row.
    auto *verticals = new QWidget;
    auto *row = new QHBoxLayout(verticals);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption(QStringLiteral("왼쪽")));
    row->addWidget(new VerticalDivider(QColor(0xC4, 0xC8, 0xCF), 1));
    row->addWidget(caption(QStringLiteral("가운데")));
    row->addWidget(new VerticalDivider(QColor(0x3D, 0x6B, 0xF5), 3));
    row->addWidget(caption(QStringLiteral("오른쪽")));
    // The stretch keeps the captions and dividers packed to the left.
    row->addStretch();
    // The row is fixed at 28 high, which sets the room the vertical dividers get.
    verticals->setFixedHeight(28);
    return columnOf({
        caption(QStringLiteral("HighlightText: first \"IP\" only")),
        new HighlightText(QStringLiteral("IP"), bold, QColor(0x3D, 0x6B, 0xF5),
            QStringLiteral("IP 변경 후 새 IP를 확인하세요"), regular, QColor(0x33, 0x33, 0x33), Qt::AlignLeft),
        caption(QStringLiteral("FrontHighlightText")),
        new FrontHighlightText(QStringLiteral("홍길동"), bold, QColor(0x3D, 0x6B, 0xF5),
            QStringLiteral(" 님, 환영합니다"), regular, QColor(0x33, 0x33, 0x33), Qt::AlignLeft),
        caption(QStringLiteral("DashDivider 1 · LineDivider 1 · LineDivider 4")),
        new DashDivider(QColor(0x80, 0x86, 0x8F), 1),
        new LineDivider(QColor(0xC4, 0xC8, 0xCF), 1),
        new LineDivider(QColor(0x3D, 0x6B, 0xF5), 4),
        caption(QStringLiteral("VerticalDivider 1 · 3")),
        verticals,
    });
}

} // namespace

KX_GALLERY_PAGE(50, "Highlighted texts and dividers", dividersPage);
