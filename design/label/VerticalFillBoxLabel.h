/*
 * Declares the vertical fill box label, a BoxLabel that keeps a copy of the
 * VerticalFillBoxLabelData it was built from and returns it by reference.
 */
#pragma once

#include "design/label/BoxLabel.h"
#include "design/label/VerticalFillBoxLabelData.h"

namespace kx::design {

class VerticalFillBoxLabel : public BoxLabel {
    Q_OBJECT
public:
    explicit VerticalFillBoxLabel(const VerticalFillBoxLabelData &data, QWidget *parent = nullptr);

    const VerticalFillBoxLabelData &data() const { return m_data; }

private:
    VerticalFillBoxLabelData m_data;
};

} // namespace kx::design
