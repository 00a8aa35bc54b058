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
        QApplication::processEvents();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.view);
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), QAccessible::Graphic) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.label) << c.name;
        EXPECT_EQ(bool(accessible->state().invisible), c.hidden) << c.name;
        delete c.view;
    }
}
