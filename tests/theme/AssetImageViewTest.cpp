/*
 * Checks the asset image view and renderAsset: what accessibility reports for plain, labelled and
 * decorative views, which render key fields make two keys differ, how device pixel ratio and tint
 * shape a rendering, and that a view keeps one rendering across repaints until its size changes.
 */
#include "theme/asset/AssetImageView.h"

#include <QAccessible>
#include <QApplication>
#include <gtest/gtest.h>

using namespace kx::theme;

TEST(AssetImageViewTest, PlainLabelledAndDecorativeImagesReadAsDesigned)
{
    const struct {
        const char *name;
        AssetImageView *view;
        QString label;
        bool hidden;
    } cases[] = {
        { "plain", new AssetImageView(KELDRIXAsset::arrowLeft), QString(), false },
        { "labelled", new AssetImageView(KELDRIXAsset::arrowLeft, QStringLiteral("이전")), QStringLiteral("이전"),
            false },
        { "decorative", AssetImageView::decorative(KELDRIXAsset::arrowLeft), QString(), true },
    };
    for (const auto &c : cases) {
        c.view->resize(48, 24);
        c.view->show();
        // Lets the shown widget settle before its accessible interface is asked for.
        QApplication::processEvents();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.view);
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), QAccessible::Graphic) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.label) << c.name;
        // Only the decorative view is reported invisible; all three still report the Graphic role,
        // and only the labelled one has a name.
        EXPECT_EQ(bool(accessible->state().invisible), c.hidden) << c.name;
        delete c.view;
    }
}

TEST(AssetImageViewTest, RenderKeyTellsSizeRatioAndTintApart)
{
    // The base key has no tint, and each row below changes a single field of it.
    const AssetRenderKey base { .size = { 48, 24 }, .devicePixelRatio = 1.0, .tint = std::nullopt };
    const struct {
        const char *name;
        AssetRenderKey key;
        bool same;
    } cases[] = {
        { .name = "same", .key = base, .same = true },
        { .name = "width", .key = { .size = { 47, 24 }, .devicePixelRatio = 1.0 }, .same = false },
        { .name = "height", .key = { .size = { 48, 23 }, .devicePixelRatio = 1.0 }, .same = false },
        { .name = "ratio", .key = { .size = { 48, 24 }, .devicePixelRatio = 2.0 }, .same = false },
        { .name = "tinted",
            .key = { .size = { 48, 24 }, .devicePixelRatio = 1.0, .tint = QColor(Qt::red) },
            .same = false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.key == base, c.same) << c.name;
    // With a tint set on both, the keys differ by its colour alone.
    const AssetRenderKey red { .size = { 48, 24 }, .tint = QColor(Qt::red) };
    EXPECT_NE(red, (AssetRenderKey { .size = { 48, 24 }, .tint = QColor(Qt::white) }));
}

TEST(AssetImageViewTest, RenderingFollowsRatioAndTint)
{
    // A 20x20 logical size at ratio 2 gives a 40x40 pixel image that keeps ratio 2, so it paints
    // at 20x20.
    const QImage doubled = renderAsset(KELDRIXAsset::lock, { .size = { 20, 20 }, .devicePixelRatio = 2.0 });
    EXPECT_EQ(doubled.size(), QSize(40, 40));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);

    const QImage tinted
        = renderAsset(KELDRIXAsset::lock, { .size = { 20, 20 }, .devicePixelRatio = 1.0, .tint = QColor(Qt::red) });
    // Every pixel with any alpha must be full red with no green; counting them keeps an empty
    // image from passing.
    int drawn = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QColor pixel = tinted.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            EXPECT_EQ(pixel.toRgb().red(), 255) << x << "," << y;
            EXPECT_EQ(pixel.toRgb().green(), 0) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 0);
    // An empty size gives a null image.
    EXPECT_TRUE(renderAsset(KELDRIXAsset::lock, { .size = {} }).isNull());
}

TEST(AssetImageViewTest, PaintsReuseTheRenderingUntilTheSizeChanges)
{
    AssetImageView view(KELDRIXAsset::appFullLogo, QStringLiteral("KELDRIX"));
    view.resize(200, 100);
    view.show();
    // grab() forces a paint, so rendering() holds the image that paint used.
    view.grab();
    const QImage first = view.rendering();
    ASSERT_FALSE(first.isNull());
    view.update();
    view.grab();
    // An equal cacheKey means the same image data was reused rather than drawn again.
    EXPECT_EQ(view.rendering().cacheKey(), first.cacheKey()) << "the SVG was drawn again for an unchanged view";

    view.resize(100, 50);
    view.grab();
    EXPECT_NE(view.rendering().cacheKey(), first.cacheKey());
    // The rendering's pixel size is the key's logical size times the widget's ratio: 100x50 at
    // ratio 2 gives 200x100.
    EXPECT_EQ(view.rendering().size(), view.renderKey().size * view.devicePixelRatioF());
}
