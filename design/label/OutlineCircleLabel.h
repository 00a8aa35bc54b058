/*
 * Declares the outline circle label, which keeps a copy of its data and exposes its views. The
 * constructor always sets the circle, but the text pointer stays null when no text was made.
 */
#pragma once

#include "design/label/OutlineCircleLabelData.h"

#include <QWidget>

namespace kx::design {

class CircleView;
class StyledText;

class OutlineCircleLabel : public QWidget {
    Q_OBJECT
public:
    explicit OutlineCircleLabel(const OutlineCircleLabelData &data, QWidget *parent = nullptr);

    const OutlineCircleLabelData &data() const { return m_data; }
    CircleView *circleView() const { return m_circle; }
    StyledText *textView() const { return m_text; }

private:
    OutlineCircleLabelData m_data;
    CircleView *m_circle = nullptr;
    StyledText *m_text = nullptr;
};

} // namespace kx::design
