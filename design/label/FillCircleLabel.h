/*
 * Declares the filled circle label. It keeps a copy of its data and exposes its circle and text
 * views, and each pointer stays null when the constructor did not make that part.
 */
#pragma once

#include "design/label/FillCircleLabelData.h"

#include <QWidget>

namespace kx::design {

class CircleView;
class StyledText;

class FillCircleLabel : public QWidget {
    Q_OBJECT
public:
    explicit FillCircleLabel(const FillCircleLabelData &data, QWidget *parent = nullptr);

    const FillCircleLabelData &data() const { return m_data; }
    CircleView *circleView() const { return m_circle; }
    StyledText *textView() const { return m_text; }

private:
    FillCircleLabelData m_data;
    CircleView *m_circle = nullptr;
    StyledText *m_text = nullptr;
};

} // namespace kx::design
