#pragma once

#include <QWidget>
#include <functional>

namespace kx {

/// The application's one window: fixed size, no menu bar, holding the root view.
/// Closing it hides it while `keepsRunning` answers true (a tray icon is there to bring it
/// back); otherwise closing quits the application, so the user always has a way out.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 400;
    static constexpr int height = 680;

    explicit MainWindow(std::function<bool()> keepsRunning, QWidget *parent = nullptr);

    /// Puts `root` in place of the current root view (the screens replace the placeholder).
    void setRootView(QWidget *root);
    QWidget *rootView() const { return m_root; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_keepsRunning;
    QWidget *m_root = nullptr;
};

/// The root view's stand-in until the screens are there.
QWidget *makeRootPlaceholder(QWidget *parent = nullptr);

} // namespace kx
