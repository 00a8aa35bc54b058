#pragma once

#include <QPointer>
#include <QWidget>

namespace kx {

class VPNDetailButtonView;
class VPNDetailConnectView;
class VPNDetailViewModel;

namespace design {
class BoxDropdown;
class DesignButton;
class StyledText;
} // namespace design

namespace theme {
class StrokedBorder;
}

/// The row "Connect_Type" with the closed protocol box. A click on the box opens or closes
/// the protocol list; the row tells when the box moves, so that the list can follow it. The
/// box is off while this service's connection runs.
class VPNDetailRadioView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 40;
    static constexpr int horizontal = 20;
    static constexpr int vertical = 10;
    static constexpr int boxWidth = 120;

    explicit VPNDetailRadioView(VPNDetailViewModel *viewModel, QWidget *parent = nullptr);

    design::DesignButton *boxButton() const { return m_button; }
    design::BoxDropdown *box() const { return m_box; }

signals:
    /// The box moved or changed size: an open list follows it.
    void boxMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<VPNDetailViewModel> m_viewModel;
    design::DesignButton *m_button;
    design::BoxDropdown *m_box;
};

/// The white card of the detail screen: the connection status with the sub-ID, the service
/// information, the protocol choice while the service runs, and the action button. A click
/// on the card closes an open protocol list.
class VPNDetailContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int circleSize = 8;
    static constexpr int spacing = 10;
    static constexpr int horizontal = 30;
    static constexpr int vertical = 30;

    VPNDetailContentView(VPNDetailViewModel *viewModel, const QString &subID, QWidget *parent = nullptr);

    QWidget *statusDot() const { return m_dot; }
    design::StyledText *statusText() const { return m_status; }
    design::StyledText *subIDText() const { return m_subID; }
    VPNDetailConnectView *connectView() const { return m_connect; }
    VPNDetailRadioView *radioView() const { return m_radio; }
    VPNDetailButtonView *buttonView() const { return m_button; }
    /// The status dot's colour now.
    QColor statusColor() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<VPNDetailViewModel> m_viewModel;
    QWidget *m_dot;
    design::StyledText *m_status;
    design::StyledText *m_subID;
    VPNDetailConnectView *m_connect;
    VPNDetailRadioView *m_radio;
    VPNDetailButtonView *m_button;
    theme::StrokedBorder *m_border;
};

} // namespace kx
