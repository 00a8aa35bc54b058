// The receipt sheet: its geometry around the page, the close strip and the https-only page.
#include "screens/popup/Reciept.h"

#include "design/button/DesignButton.h"
#include "design/web/BasicWebView.h"
#include "tests/design/support/Pixels.h"
#include "tests/screens/popup/PopupFixture.h"

#include <gtest/gtest.h>

using namespace kx;

// Each case builds a fresh window and sheet, so no scale or offset carries over. The cases are
// scale 0 and 0.1 with the strip 40 above the page, and scale 0.2 with the strip 20 below it.
TEST(RecieptTest, shrinksThePageAboutItsCentreWithTheStripAbove)
{
    struct Case {
        double scale;
        double offset;
    };
    for (const Case &c : { Case { 0, -40 }, Case { 0.1, -40 }, Case { 0.2, 20 } }) {
        int closes = 0;
        QWidget window;
        window.resize(630, 612);
        // The callback counts only the calls with false as closes, so a call with true would leave
        // closes at 0.
        auto *sheet = new Reciept(
            QString(), [&](bool show) { closes += show ? 0 : 1; }, QSizeF(28, 28), 12, 60, Qt::white, c.offset, c.scale,
            &window);
        sheet->setGeometry(window.rect());
        window.show();
        // For scale 0.1: drawn is 0.9, so the page's left is 315 - 283.5 = 31.5 and its top is 306
        // - 221.4 = 84.6. Its size is 567 × 442.8.
        const double drawn = 1 - c.scale;
        // The page of 630 × 492 (60 above and below) at (1 - scale), about the centre.
        const QRectF page(315 - 315 * drawn, 306 - 246 * drawn, 630 * drawn, 492 * drawn);
        EXPECT_NEAR(sheet->page()->geometry().left(), page.left(), 1);
        EXPECT_NEAR(sheet->page()->geometry().top(), page.top(), 1);
        EXPECT_NEAR(sheet->page()->width(), page.width(), 1);
        EXPECT_NEAR(sheet->page()->height(), page.height(), 1);
        EXPECT_EQ(sheet->backdrop()->geometry(), sheet->page()->geometry());
        EXPECT_DOUBLE_EQ(sheet->page()->zoomFactor(), drawn);
        // The icon built at 1 + scale with its padding, the whole drawn at 1 - scale.
        const double button = (28 + 24) * (1 + c.scale) * drawn;
        EXPECT_NEAR(sheet->closeButton()->width(), button, 1);
        // The offset is scaled too: -40 at scale 0.1 puts the strip 36 above the page's top.
        EXPECT_NEAR(sheet->strip()->geometry().top(), page.top() + c.offset * drawn, 1);
        EXPECT_EQ(sheet->strip()->width(), sheet->page()->width());
        // QRect's right() is width - 1, so the button ends flush with the strip's right edge.
        EXPECT_EQ(sheet->closeButton()->geometry().right(), sheet->strip()->width() - 1);
        EXPECT_FALSE(sheet->closeButton()->accessibleName().isEmpty());
        sheet->closeButton()->click();
        EXPECT_EQ(closes, 1);
    }
}

TEST(RecieptTest, loadsOnlyHttpsAddresses)
{
    struct Case {
        QString url;
        bool loads;
    };
    // Only the https address loads. The other schemes, the text that is no address and the empty
    // string are all refused.
    for (const Case &c : { Case { "https://pay.keldrix.example/receipt/7", true }, Case { "http://127.0.0.1/r", false },
             Case { "file:///etc/passwd", false }, Case { "javascript:alert(1)", false }, Case { "not a url", false },
             Case { "", false } }) {
        EXPECT_EQ(Reciept::isLoadable(c.url), c.loads) << c.url.toStdString();
        // This sheet has no parent and an empty close callback; only the page's location is read.
        Reciept sheet(c.url, {}, QSizeF(28, 28), 12, 60, Qt::white, -40, 0.1);
        EXPECT_EQ(sheet.page()->location().has_value(), c.loads) << c.url.toStdString();
    }
}

TEST(RecieptTest, popupShowsTheSheetOverTheDimLayer)
{
    kxtest::PopupWindow host;
    // An https address loads even on the loopback host.
    host.show(PopupType::reciept(QStringLiteral("https://127.0.0.1:9/receipt")));
    ASSERT_NE(host.view->dimLayer(), nullptr);
    auto *sheet = qobject_cast<Reciept *>(host.view->popup());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->geometry(), host.window.rect());
    // Dim around the page; the close strip white across the page's width, 36 above its top, the
    // button at its right end.
    const QImage shot = grabImage(&host.window);
    // The point (5, 5) lies outside the page and strip, so it shows the dim layer.
    const QColor dim = shot.pixelColor(5, 5);
    EXPECT_LT(dim.lightness(), 230);
    const QRect page = host.inWindow(sheet->page());
    // These match the scale 0.1 case within rounding: 31.5 → 32, 84.6 → 85, 567 wide, 442.8 → 442
    // high.
    EXPECT_EQ(page, QRect(32, 85, 567, 442));
    const QRect strip = host.inWindow(sheet->strip());
    EXPECT_EQ(strip.top(), page.top() - 36);
    EXPECT_TRUE(near(shot.pixelColor(strip.left() + 3, strip.top() + 3), Qt::white, 1));
    // Three pixels above the strip is dim again, so the white ends at the strip's top.
    EXPECT_TRUE(near(shot.pixelColor(strip.left() + 3, strip.top() - 3), dim, 1));
    const QRect close = host.inWindow(sheet->closeButton());
    EXPECT_EQ(close.right(), strip.right());
    // This is the 51.48 of the scale 0.1 case, rounded down.
    EXPECT_EQ(close.size(), QSize(51, 51));
    sheet->closeButton()->click();
    // Clicking close clears the root popup flag and hides the popup view.
    EXPECT_FALSE(host.state->isRootPopup());
    EXPECT_FALSE(host.view->isVisible());
}
