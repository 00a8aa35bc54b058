#pragma once

#include "screens/detail/VPNDetailViewModel.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kx {

namespace design {
class DesignButton;
}

/// The detail screen's action row: apply for the service, connect, disconnect, or nothing,
/// following the view model's button status. The connect and disconnect buttons are off
/// while the view model says so.
class VPNDetailButtonView : public QWidget {
    Q_OBJECT
public:
    explicit VPNDetailButtonView(VPNDetailViewModel *viewModel, QWidget *parent = nullptr);

    /// The button shown now; null for `empty`.
    design::DesignButton *button() const { return m_button; }

private:
    void refresh();
    void rebuild();
    void clicked();

    QPointer<VPNDetailViewModel> m_viewModel;
    QVBoxLayout *m_layout;
    design::DesignButton *m_button = nullptr;
    std::optional<VPNDetailViewModel::ButtonStatus> m_shown;
    bool m_shownDisabledLook = false;
};

} // namespace kx
