/*
 * Builds a gallery page that draws one sample line in each of four Pretendard faces. Each sample
 * has a caption giving the face name, its CSS weight and, when FontLoader has no registered face
 * for that name, a "not registered" note. A last sample uses a face the caption calls not shipped,
 * to show what the platform draws instead.
 */
#include "design/font/CssFontWeight.h"
#include "design/font/FontData.h"
#include "design/font/FontLoader.h"
#include "design/text/StyledText.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

QWidget *fontsPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto face : { FontType::pretendardBold, FontType::pretendardSemiBold, FontType::pretendardMedium,
             FontType::pretendardRegular }) {
        const FontType type(face);
        // An empty optional from registeredFace only changes the caption; the sample below still
        // asks for this face name, so an unregistered face shows its fallback rendering.
        const bool registered = FontLoader::registeredFace(type.rawValue()).has_value();
        column->addWidget(caption(QStringLiteral("%1 · weight %2%3")
                                      .arg(type.rawValue(), cssFontWeight(type.rawValue()),
                                          registered ? QString() : QStringLiteral(" · not registered"))));
        auto *sample = new StyledText(QStringLiteral("빠른 VPN 연결 · Quick connect 0123"),
            FontData(type.rawValue(), 16, 24, -0.5), QColor(0x1B, 0x1D, 0x21));
        // Wrapping is off so each sample stays on one line and the face comparison is not
        // disturbed by line breaks.
        sample->setWordWrap(false);
        column->addWidget(sample);
    }
    column->addWidget(caption(QStringLiteral("SUIT-Bold (not shipped): platform fallback")));
    // The same size, line height and tracking as the Pretendard samples, so only the face differs.
    auto *fallback = new StyledText(
        QStringLiteral("대체 글꼴 Fallback face"), FontData("SUIT-Bold", 16, 24, -0.5), QColor(0x1B, 0x1D, 0x21));
    fallback->setWordWrap(false);
    column->addWidget(fallback);
    return page;
}

} // namespace

KX_GALLERY_PAGE(10, "Fonts", fontsPage);
