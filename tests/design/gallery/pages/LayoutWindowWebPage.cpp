/*
 * Builds two gallery pages. The first runs a one-level navigation flow inside a
 * NavigationRootLayout and adds a button that calls windowMinSize. The second creates an
 * HTMLContentViewer only after a click and shows the height it reports. In the navigation flow,
 * the root button pushes the int 3 onto the enclosing NavigationStack. This selects the
 * destination registered for int, whose back button pops it again.
 */
#include "design/layout/NavigationDestinations.h"
#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationRootLayout.h"
#include "design/layout/NavigationStack.h"
#include "design/web/HTMLContentViewer.h"
#include "design/window/WindowAccessor.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/PageParts.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

using namespace kx::design;
using namespace kx::gallery;

namespace {

QWidget *navigationPage()
{
    // The path starts with no parent; it is reparented to the layout right after the layout
    // exists, so the two are deleted together.
    auto *path = new NavigationPath;
    auto *layout = new NavigationRootLayout(path, QColor(0xF4, 0xF6, 0xF9), true, [] {
        auto *push = new QPushButton(QStringLiteral("공지 3 열기"));
        // The destination is registered on the push button for int values and builds a new screen
        // titled from the pushed value, so push(3) shows "공지 3".
        NavigationDestinations::of(push)->add<int>([](int no) {
            auto *screen = new QWidget;
            auto *column = new QVBoxLayout(screen);
            column->addWidget(caption(QString("공지 %1").arg(no)));
            auto *back = new QPushButton(QStringLiteral("뒤로"));
            // The stack is looked up from the back button at click time, when the button already
            // sits inside the stack that owns the screen.
            QObject::connect(back, &QPushButton::clicked, screen, [back] { NavigationStack::enclosing(back)->pop(); });
            column->addWidget(back);
            return screen;
        });
        // The button is the connection's context, so the connection ends when the button is
        // destroyed.
        QObject::connect(push, &QPushButton::clicked, push, [push] { NavigationStack::enclosing(push)->push(3); });
        return push;
    });
    path->setParent(layout);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setFixedSize(360, 140);
    auto *windowSize = new QPushButton(QStringLiteral("windowMinSize(630, 612)"));
    // Each click makes a new child of the button's parent and passes it to windowMinSize with
    // 630×612.
    QObject::connect(windowSize, &QPushButton::clicked, windowSize, [windowSize] {
        // A new content asks the window for its size once it is in the window.
        windowMinSize(new QWidget(windowSize->parentWidget()), 630, 612);
    });
    return columnOf({ caption(QStringLiteral("NavigationRootLayout: full background over a 20-point safe area")),
        layout, caption(QStringLiteral("Window hooks")), windowSize });
}

QWidget *webPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *show = new QPushButton(QStringLiteral("공지 보기 (HTMLContentViewer)"));
    auto *height = caption(QStringLiteral("height: not measured yet"));
    column->addWidget(caption(QStringLiteral("The web engine starts on demand")));
    column->addWidget(show);
    column->addWidget(height);
    // The viewer is only built inside this handler, so opening the page does not start the web
    // engine. The button is disabled first, so at most one viewer is added.
    QObject::connect(show, &QPushButton::clicked, page, [page, column, show, height] {
        // The engine refuses to start as root with its sandbox on; this sample page runs no script.
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        show->setEnabled(false);
        auto *viewer = new HTMLContentViewer(
            QStringLiteral("<p><b>서비스 점검 안내</b></p><p>3월 1일 02:00부터 04:00까지 점검이 있습니다.</p>"
                           "<figure><p>점검 중에는 접속이 끊길 수 있습니다.</p></figure>"),
            FontData("Pretendard-Regular", 15, 24, -0.5), QColor(0x33, 0x33, 0x33), 16, std::nullopt, 12, page);
        viewer->setFixedWidth(420);
        // The reported height is a double. It is truncated to int for the fixed height, and
        // written in full to the caption; the cast relies on caption() having built a StyledText.
        QObject::connect(viewer, &HTMLContentViewer::heightChanged, viewer, [viewer, height](double value) {
            viewer->setFixedHeight(int(value));
            static_cast<StyledText *>(height)->setText(QString("height: %1").arg(value));
        });
        column->addWidget(viewer);
    });
    return page;
}

} // namespace

KX_GALLERY_PAGE(110, "Navigation layout and window hooks", navigationPage);
KX_GALLERY_PAGE(120, "Web views", webPage);
