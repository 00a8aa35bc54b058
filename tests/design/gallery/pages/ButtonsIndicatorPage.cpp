#include "design/button/DesignButton.h"
#include "design/indicator/ImageRotateIndicator.h"
#include "design/label/OutlineBoxLabel.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"
#include "tests/design/gallery/SampleImages.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

const FontData buttonFont("Pretendard-SemiBold", 16, 24, -0.5);

OutlineBoxLabel *label(const QString &text, QColor fill, QColor ink)
{
    return new OutlineBoxLabel({ text, ink, buttonFont, std::nullopt, 0, ink, IconAlignment::left, fill, {},
        QColor(0x3D, 0x6B, 0xF5), std::nullopt, 1, 0, 16, 12, 8 });
}

QWidget *buttonsPage()
{
    auto *dimming = new DesignButton(label(QStringLiteral("누르면 흐려짐"), QColor(0x3D, 0x6B, 0xF5), Qt::white));
    dimming->setStyle(BasicButtonStyle { Animation::spring(0.3, 1.0) });
    auto *status = new DesignButton(label(QStringLiteral("누름 · 올림 모양"), Qt::white, QColor(0x3D, 0x6B, 0xF5)));
    status->setStyle(StatusButtonStyle(
        [] { return label(QStringLiteral("누름 · 올림 모양"), QColor(0x2A, 0x4F, 0xC7), Qt::white); },
        [] { return label(QStringLiteral("누름 · 올림 모양"), QColor(0xE8, 0xEE, 0xFF), QColor(0x3D, 0x6B, 0xF5)); },
        Animation::easeInOut(0.15)));
    return columnOf({ caption(QStringLiteral("BasicButtonStyle")), dimming,
        caption(QStringLiteral("StatusButtonStyle with press and hover looks")), status });
}

QWidget *indicatorPage()
{
    return columnOf({ caption(QStringLiteral("ImageRotateIndicator: 1 turn/s · 2× speed · non-square image")),
        rowOf({ new ImageRotateIndicator(SampleImages::spinner(), 40, Animation::linear(1.0), 1),
            new ImageRotateIndicator(SampleImages::spinner(), 28, Animation::linear(1.0), 2),
            new ImageRotateIndicator(SampleImages::badge(), 40, Animation::linear(2.0), 1) }) });
}

} // namespace

KX_GALLERY_PAGE(70, "Buttons", buttonsPage);
KX_GALLERY_PAGE(80, "Rotating image indicator", indicatorPage);
