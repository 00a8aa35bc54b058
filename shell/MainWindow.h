#pragma once

#include <QWidget>
#include <functional>

namespace kx {

/// The application's one window: no menu bar, holding the root view, whose size it takes
/// (the user cannot resize it; the root view sets the size of each root screen).
/// Closing it hides it while `keepsRunning` answers true (a tray icon is there to bring it
/// back); otherwise closing quits the application, so the user always has a way out.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    /// The size of the first root screen, the window's size until the root view sets its own.
    static constexpr int width = 430;
    static constexpr int height = 612;

    explicit MainWindow(std::function<bool()> keepsRunning, QWidget *parent = nullptr);

    /// Puts `root` in place of the current root view; the window takes its size.
    void setRootView(QWidget *root);
    QWidget *rootView() const { return m_root; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_keepsRunning;
    QWidget *m_root = nullptr;
};

/// What the window shows until the application's root view is in place.
QWidget *makeRootPlaceholder(QWidget *parent = nullptr);

} // namespace kx
