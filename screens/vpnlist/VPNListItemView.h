#pragma once

#include "api/models/service/ServiceModel.h"

#include <QColor>
#include <QWidget>

namespace kx::design {
class StyledText;
}

namespace kx {

/// The row of an active service and of the current VPN's service: the sub-ID with its
/// dot, the product, the time left or the payment kind and the public IP, a trailing
/// arrow, and an outline that darkens for the pressed and hovered look. Server texts are
/// drawn as plain text.
class VPNListItemView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double circleSize = 8;
        QColor circleColor;
        double circleSpacing = 8;
        double spacing = 6;
        double horizontal = 20;
        double vertical = 20;
        QColor background;
        double cornerRadius = 0;

        /// The values the service list passes: gray 80 dots on white.
        static Style list();
    };

    VPNListItemView(bool isCurrentVPN, bool isPress, const ServiceModel &data, const Style &style = Style::list(),
        QWidget *parent = nullptr);

    bool isCurrentVPN() const { return m_isCurrentVPN; }
    bool isPress() const { return m_isPress; }
    const ServiceModel &data() const { return m_data; }
    QColor outlineColor() const;
    QColor dotColor() const;

    /// The drawn parts, for checks of the layout.
    design::StyledText *subIDText() const { return m_subID; }
    design::StyledText *productText() const { return m_product; }
    design::StyledText *periodText() const { return m_period; }
    design::StyledText *publicIPText() const { return m_publicIP; }
    QWidget *dot() const { return m_dot; }
    QWidget *arrow() const { return m_arrow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isCurrentVPN;
    bool m_isPress;
    ServiceModel m_data;
    Style m_style;
    QWidget *m_dot = nullptr;
    design::StyledText *m_subID = nullptr;
    design::StyledText *m_product = nullptr;
    design::StyledText *m_period = nullptr;
    design::StyledText *m_publicIP = nullptr;
    QWidget *m_arrow = nullptr;
};

} // namespace kx
