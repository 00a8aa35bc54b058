#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

namespace kx {

/// The application's one window: no menu bar, holding the root view, whose size it takes
/// (the user cannot resize it; the root view sets the size of each root screen).
/// Closing it hides it while `keepsRunning` answers true (a tray icon is there to bring it
/// back); otherwise closing quits the application, so the user always has a way out.
/// Its frames are drawn without OpenGL until the first web page's view joins it; Qt then makes
/// its native window anew, once, which the notice screen does under its loading cover.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    /// The size of the first root screen, the window's size until the root view sets its own.
    static constexpr int width = 430;
    static constexpr int height = 612;
    /// How long the rest of the start waits for a window that is never exposed.
    static constexpr std::chrono::milliseconds unexposedStartWait { 3000 };

    explicit MainWindow(std::function<bool()> keepsRunning, QWidget *parent = nullptr);

    /// Puts `root` in place of the current root view; the window takes its size.
    void setRootView(QWidget *root);
    QWidget *rootView() const { return m_root; }
    /// The application's icon on the window (rendered from its picture, so not needed for the first frame).
    void showAppIcon();

signals:
    /// The window's first frame is on the screen: sent once, after the frame was painted (or, for a
    /// window never exposed, once `unexposedStartWait` has passed).
    void firstFrameShown();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_keepsRunning;
    QWidget *m_root = nullptr;
    void markFrameShown();

    bool m_watchingExpose = false;
    bool m_frameShown = false;
};

} // namespace kx
