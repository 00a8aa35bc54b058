#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace kx {

class NetworkErrorView;
class VPNDetailViewModel;

namespace design {
class DesignButton;
class StyledText;
} // namespace design

/// The detail screen's information box: product, public IP (with the IP-change link for a
/// static address), remaining period (with the payment link), end date and connect time; or
/// the network-error placeholder when the record could not be loaded.
class VPNDetailConnectView : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 18;
    static constexpr double horizontal = 20;
    static constexpr double vertical = 30;
    static constexpr int rowSpacing = 8;
    static constexpr int linkSpacing = 6;
    static constexpr int linkSize = 16;

    explicit VPNDetailConnectView(VPNDetailViewModel *viewModel, QWidget *parent = nullptr);

    enum Row { serviceName, ip, remainPeriod, endDate, connectTime, rowCount };
    design::StyledText *label(Row row) const { return m_labels[row]; }
    design::StyledText *value(Row row) const { return m_values[row]; }
    design::DesignButton *ipChangeButton() const { return m_ipChange; }
    design::DesignButton *paymentButton() const { return m_payment; }
    QWidget *box() const { return m_box; }
    NetworkErrorView *errorView() const { return m_error; }

private:
    void refresh();

    QPointer<VPNDetailViewModel> m_viewModel;
    QWidget *m_box;
    NetworkErrorView *m_error;
    design::StyledText *m_labels[rowCount] {};
    design::StyledText *m_values[rowCount] {};
    design::DesignButton *m_ipChange;
    design::DesignButton *m_payment;
};

} // namespace kx
