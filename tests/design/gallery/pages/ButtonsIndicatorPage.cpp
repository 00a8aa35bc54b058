/*
 * Registers two gallery pages. The first shows DesignButton under BasicButtonStyle and
 * StatusButtonStyle, plus a full-width button inside a white card that gets a shadow. The second
 * shows three ImageRotateIndicator samples. Every button label is an OutlineBoxLabel built from
 * one positional record by a shared helper.
 */
#include "design/button/DesignButton.h"
#include "design/indicator/ImageRotateIndicator.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/scroll/ShadowData.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"
#include "tests/design/gallery/SampleImages.h"

#include <QVBoxLayout>

using namespace kx::design;
using namespace kx::gallery;

namespace {

const FontData buttonFont("Pretendard-SemiBold", 16, 24, -0.5);

OutlineBoxLabel *label(const QString &text, QColor fill, QColor ink)
{
    // Only the text, fill and ink change between labels, and the rest of the positional record is
    // the same for every label.
    return new OutlineBoxLabel({ text, ink, buttonFont, std::nullopt, 0, ink, IconAlignment::left, fill, {},
        QColor(0x3D, 0x6B, 0xF5), std::nullopt, 1, 0, 16, 12, 8 });
}

QWidget *buttonsPage()
{
    auto *dimming = new DesignButton(label(QStringLiteral("누르면 흐려짐"), QColor(0x3D, 0x6B, 0xF5), Qt::white));
    dimming->setStyle(BasicButtonStyle { Animation::spring(0.3, 1.0) });
    auto *status = new DesignButton(label(QStringLiteral("누름 · 올림 모양"), Qt::white, QColor(0x3D, 0x6B, 0xF5)));
    // Two factories, each returning a new label in another colour pair, for the looks the caption
    // names.
    status->setStyle(StatusButtonStyle(
        [] { return label(QStringLiteral("누름 · 올림 모양"), QColor(0x2A, 0x4F, 0xC7), Qt::white); },
        [] { return label(QStringLiteral("누름 · 올림 모양"), QColor(0xE8, 0xEE, 0xFF), QColor(0x3D, 0x6B, 0xF5)); },
        Animation::easeInOut(0.15)));
    // A popup card: a shadowed box holding a full-width button, as the screens' popups will.
    auto *card = new QWidget;
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    card->setPalette(palette);
    auto *confirm = new DesignButton(label(QStringLiteral("확인"), QColor(0x3D, 0x6B, 0xF5), Qt::white));
    // Only the first factory is given, and the second is left empty.
    confirm->setStyle(
        StatusButtonStyle([] { return label(QStringLiteral("확인"), QColor(0x2A, 0x4F, 0xC7), Qt::white); }, {},
            Animation::easeInOut(0.15)));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->addWidget(caption(QStringLiteral("카드 안의 버튼")));
    cardLayout->addWidget(confirm);
    card->setFixedWidth(280);
    // Colour, radius, x and y, in the order the popup records name them: a 16 blur offset 4 down
    // from the card fixed at 280 wide.
    shadow(card, ShadowData { QColor(0, 0, 0, 70), 16, 0, 4 });
    return columnOf({ caption(QStringLiteral("BasicButtonStyle")), dimming,
        caption(QStringLiteral("StatusButtonStyle with press and hover looks")), status,
        caption(QStringLiteral("A button in a shadowed card")), card });
}

QWidget *indicatorPage()
{
    // The same spinner at 40 and at 28 with a last argument of 2, then the non-square badge with a
    // linear 2.0 animation.
    return columnOf({ caption(QStringLiteral("ImageRotateIndicator: 1 turn/s · 2× speed · non-square image")),
        rowOf({ new ImageRotateIndicator(SampleImages::spinner(), 40, Animation::linear(1.0), 1),
            new ImageRotateIndicator(SampleImages::spinner(), 28, Animation::linear(1.0), 2),
            new ImageRotateIndicator(SampleImages::badge(), 40, Animation::linear(2.0), 1) }) });
}

} // namespace

KX_GALLERY_PAGE(70, "Buttons", buttonsPage);
KX_GALLERY_PAGE(80, "Rotating image indicator", indicatorPage);
