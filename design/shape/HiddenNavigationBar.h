#pragma once

class QWidget;

namespace kx::design {

/// Marks a navigation destination as showing no navigation title and no back button:
/// every screen draws its own title bar. Our navigation stack draws no bar of its own,
/// so the marks are what a stack or window chrome reads (`navigationTitle`,
/// `navigationBarBackButtonHidden`).
struct HiddenNavigationBar {
    static constexpr const char *titleProperty = "navigationTitle";
    static constexpr const char *backButtonHiddenProperty = "navigationBarBackButtonHidden";

    /// Applies the modifier to `content` and returns it.
    static QWidget *body(QWidget *content);
};

/// Applies HiddenNavigationBar to `view`.
QWidget *hiddenNavigationBarStyle(QWidget *view);

/// True when `view` shows no navigation title and no back button.
bool hidesNavigationBar(const QWidget *view);

} // namespace kx::design
