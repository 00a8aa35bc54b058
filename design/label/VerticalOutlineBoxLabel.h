/*
 * Declares the vertical outline box label, a BoxLabel that keeps a copy of the
 * VerticalOutlineBoxLabelData it was built from and returns it by reference.
 */
#pragma once

#include "design/label/BoxLabel.h"
#include "design/label/VerticalOutlineBoxLabelData.h"

namespace kx::design {

class VerticalOutlineBoxLabel : public BoxLabel {
    Q_OBJECT
public:
    explicit VerticalOutlineBoxLabel(const VerticalOutlineBoxLabelData &data, QWidget *parent = nullptr);

    const VerticalOutlineBoxLabelData &data() const { return m_data; }

private:
    VerticalOutlineBoxLabelData m_data;
};

} // namespace kx::design
