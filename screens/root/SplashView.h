#pragma once

#include <QWidget>

namespace kx {

class SplashViewModel;

/// The first root screen: the product logo in the middle of the window while the
/// splash model decides where to go. The window's backdrop shows through around it.
class SplashView : public QWidget {
    Q_OBJECT
public:
    /// Takes `viewModel` as its child; `logoSize` is the logo's width.
    SplashView(SplashViewModel *viewModel, int logoSize, QWidget *parent = nullptr);

    SplashViewModel *viewModel() const { return m_viewModel; }
    QWidget *logo() const { return m_logo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SplashViewModel *m_viewModel;
    QWidget *m_logo = nullptr;
    bool m_started = false;
};

} // namespace kx
