#pragma once

#include "api/models/service/ServiceModel.h"

#include <QColor>
#include <QWidget>

namespace kx::design {
class StyledText;
}

namespace kx {

/// The row of an ended service: the dot and the sub-ID in grey over "No_Service", on a grey
/// fill with a thin outline. It takes no clicks.
class VPNListEmptyItemView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double circleSize = 8;
        QColor circleColor;
        QColor color; ///< of the sub-ID
        double spacing = 6;
        double horizontal = 20;
        double vertical = 20;
        QColor background;
        double cornerRadius = 0;

        /// The values the service list passes.
        static Style list();
    };

    explicit VPNListEmptyItemView(
        const ServiceModel &data, const Style &style = Style::list(), QWidget *parent = nullptr);

    const ServiceModel &data() const { return m_data; }
    design::StyledText *subIDText() const { return m_subID; }
    design::StyledText *noServiceText() const { return m_noService; }
    QWidget *dot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ServiceModel m_data;
    Style m_style;
    QWidget *m_dot = nullptr;
    design::StyledText *m_subID = nullptr;
    design::StyledText *m_noService = nullptr;
};

} // namespace kx
