/*
 * Builds two gallery pages. The first holds a SlideTabBar whose indexChanged signal rewrites a
 * caption with the chosen key. The second holds a ScrollUpScrollView whose isShowScrollUpChanged
 * signal drives a flag caption and a back-to-top button, and a card that has a shadow applied. The
 * back-to-top button is created before the view, because the view's content builder captures it
 * and wires it to the ScrollProxy.
 */
#include "design/divider/LineDivider.h"
#include "design/scroll/ScrollUpScrollView.h"
#include "design/scroll/ShadowData.h"
#include "design/tabbar/SlideTabBar.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace kx::design;
using namespace kx::gallery;

namespace {

QWidget *tabBarPage()
{
    // The tab bar styles are positional records, so the values must follow each record's member
    // order.
    const SlideTabBarData strip { 8, 16, 4, QColor(Qt::white), QColor(0xE3, 0xE5, 0xE8), 1, QColor(0x3D, 0x6B, 0xF5),
        3 };
    const TabBarItemData item { FontData("Pretendard-SemiBold", 15, 22, -0.5), QColor(0x1F, 0x23, 0x29),
        FontData("Pretendard-Regular", 15, 22, -0.5), QColor(0x80, 0x86, 0x8F), QColor(Qt::white), 10 };
    // Three localisation keys with Tab_Notice chosen first. The caption starts with that key
    // written by hand, and afterwards shows the value indexChanged carries.
    auto *bar = new SlideTabBar({ "Tab_Service", "Tab_Notice", "Tab_Setting" }, strip, item, "Tab_Notice");
    auto *chosen = caption(QStringLiteral("selected: Tab_Notice"));
    QObject::connect(bar, &SlideTabBar::indexChanged, chosen,
        [chosen](const QString &value) { static_cast<StyledText *>(chosen)->setText("selected: " + value); });
    return columnOf({ caption(QStringLiteral("SlideTabBar: pick an item, the bar glides")), bar, chosen });
}

QWidget *scrollPage()
{
    auto *flag = caption(QStringLiteral("isShowScrollUp: false"));
    auto *toTop = new QPushButton(QStringLiteral("맨 위로"));
    // The button starts hidden to match the flag's initial false; only isShowScrollUpChanged shows
    // it.
    toTop->setVisible(false);
    // The builder receives a ScrollProxy and captures it by value in the button's handler; the
    // content widget is the context, so the link ends with the content.
    auto *view = new ScrollUpScrollView([toTop](const ScrollProxy &proxy) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // Thirty rows make the content much taller than the 200-point view, so it can scroll past
        // the point the caption names.
        for (int i = 1; i <= 30; ++i)
            column->addWidget(caption(QString("행 %1").arg(i)));
        QObject::connect(toTop, &QPushButton::clicked, content, [proxy] { proxy.scrollToTop(); });
        return content;
    });
    view->setFixedSize(320, 200);
    QObject::connect(view, &ScrollUpScrollView::isShowScrollUpChanged, flag, [flag, toTop](bool show) {
        static_cast<StyledText *>(flag)->setText(show ? "isShowScrollUp: true" : "isShowScrollUp: false");
        toTop->setVisible(show);
    });

    auto *card = new QWidget;
    card->setFixedSize(160, 60);
    // Without auto-fill, the palette's Window colour set below would not be painted behind the
    // card.
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, QColor(0xE8, 0xEE, 0xFE));
    card->setPalette(palette);
    // Black at alpha 60 with the three numbers the caption reads as radius 12 and y offset 4.
    shadow(card, ShadowData { QColor(0, 0, 0, 60), 12, 0, 4 });

    return columnOf({ caption(QStringLiteral("ScrollUpScrollView: scroll past 300 points")), view, flag, toTop,
        caption(QStringLiteral("ShadowData: radius 12, y 4")), card });
}

} // namespace

KX_GALLERY_PAGE(100, "Slide tab bar", tabBarPage);
KX_GALLERY_PAGE(101, "Scroll-up scroll view and shadow", scrollPage);
