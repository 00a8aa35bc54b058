// The notice screen opened inside the application's window, already on the screen. On a display
// with OpenGL the engine's view composes into the window, whose native surface may be made anew
// once, before the notice is drawn; once drawn, every later frame keeps the notice. Where no OpenGL
// context can be made (KELDRIX_TEST_NO_OPENGL set: no GLX, or only indirect GLX) the program lives
// and the notice shows as without the engine: its header over an empty page, with no text read.
#include "app/state/Navigation.h"
#include "design/web/HTMLContentViewer.h"
#include "screens/backdrop/ScreenLoadingCover.h"
#include "screens/common/TitleViews.h"
#include "screens/notice/NoticeDetailContentView.h"
#include "screens/notice/NoticeDetailView.h"
#include "screens/notice/NoticeDetailViewModel.h"
#include "shell/MainWindow.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ListPages.h"
#include "tests/screens/support/ScreenFixture.h"

#include <QPlatformSurfaceEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace kx;
using namespace std::chrono_literals;
using kxtest::noticeDetailBody;
using kxtest::Route;

namespace {

/// What each frame of the window shows, told by the widgets' own states when the window is
/// about to draw; and whether the window's native surface went.
class FrameLog : public QObject {
public:
    FrameLog(QWidget &window, std::function<bool()> bodyShown)
        : m_window(window)
        , m_bodyShown(std::move(bodyShown))
    {
        m_window.installEventFilter(this);
        m_window.windowHandle()->installEventFilter(this);
    }
    /// The frames since the body was first shown, and how many of them lacked it.
    int shownFrames = 0;
    int framesWithoutBody = 0;
    /// Native surfaces of the window destroyed at any time, and those destroyed or made anew after
    /// the body was first shown.
    int surfacesMade = 0;
    int surfacesLost = 0;
    bool bodyWasShown() const { return m_shownOnce; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            frame();
            break;
        case QEvent::WinIdChange:
            // A new native window: its frames are watched too.
            if (watched == &m_window && m_window.windowHandle()) {
                m_window.windowHandle()->installEventFilter(this);
                surfacesLost += m_shownOnce;
            }
            break;
        case QEvent::PlatformSurface:
            // Every surface made anew goes first (told once, to the native window).
            if (watched != &m_window
                && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                    == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
                ++surfacesMade;
                surfacesLost += m_shownOnce;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void frame()
    {
        const bool shown = m_window.windowHandle() && m_window.windowHandle()->isExposed() && m_bodyShown();
        m_shownOnce = m_shownOnce || shown;
        if (!m_shownOnce)
            return;
        ++shownFrames;
        framesWithoutBody += !shown;
    }

    QWidget &m_window;
    std::function<bool()> m_bodyShown;
    bool m_shownOnce = false;
};

class NoticeWindowTest : public kxtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        registerDesignFonts();
        state->navigation().push(Navigation::noticeList());
        state->navigation().push(Navigation::noticeDetail(7));
    }
};

TEST_F(NoticeWindowTest, OnceDrawnTheNoticeStaysInEveryFrame)
{
    const bool withOpenGL = !qEnvironmentVariableIsSet("KELDRIX_TEST_NO_OPENGL");
    s_api->setRoutes({ Route::on("GET", QStringLiteral("/api/v1/app/noti/7"))
                           .reply(200,
                               noticeDetailBody(QStringLiteral("12월 정기 점검 안내"),
                                   QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss"),
                                   QStringLiteral("<p>12월 20일 서버 점검</p>").repeated(20))) });
    // The application's window, on the screen before the notice is opened in it.
    MainWindow window([] { return true; });
    auto *root = new QWidget;
    root->setFixedSize(630, 612);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    window.setRootView(root);
    window.show();
    ASSERT_TRUE(kxtest::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    auto *view = new NoticeDetailView(new NoticeDetailViewModel(7, shared()), state->navigation());
    auto *content = view->content();
    FrameLog frames(window, [&] {
        const auto *viewer = content->viewer();
        if (!view->titleBar()->isVisible() || view->loadingCover()->isVisible() || !viewer)
            return false;
        if (!withOpenGL)
            return content->headerBox() && content->headerBox()->isVisible() && !viewer->view();
        return viewer->isVisible() && viewer->height() > 0 && viewer->view() && viewer->view()->isVisible()
            && viewer->view()->height() > 0;
    });
    column->addWidget(view);

    ASSERT_TRUE(kxtest::spinUntil([&] { return frames.bodyWasShown(); }, 60s)) << "the notice is drawn";
    // Later frames: the engine's late reports, a refresh without the cover, a resize.
    kxtest::spinUntil([] { return false; }, 2s);
    view->refreshAction();
    kxtest::spinUntil([] { return false; }, 2s);
    root->setFixedSize(600, 612);
    kxtest::spinUntil([] { return false; }, 2s);

    EXPECT_GT(frames.shownFrames, 0);
    EXPECT_EQ(frames.framesWithoutBody, 0) << "of " << frames.shownFrames << " frames";
    EXPECT_LE(frames.surfacesMade, 1) << "the window's native surface is made anew once at most";
    EXPECT_EQ(frames.surfacesLost, 0) << "the window's native surface was made anew after the notice was drawn";
    if (!withOpenGL) {
        EXPECT_EQ(content->viewer()->view(), nullptr) << "an engine view without OpenGL";
        EXPECT_EQ(content->bodyHeight(), 0);
        EXPECT_TRUE(content->bodyBox()->accessibleDescription().isEmpty());
    }
}

} // namespace
