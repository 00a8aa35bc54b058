/*
 * Declares the outline box label, a BoxLabel that keeps a copy of the OutlineBoxLabelData it was
 * built from and returns it by reference.
 */
#pragma once

#include "design/label/BoxLabel.h"
#include "design/label/OutlineBoxLabelData.h"

namespace kx::design {

class OutlineBoxLabel : public BoxLabel {
    Q_OBJECT
public:
    explicit OutlineBoxLabel(const OutlineBoxLabelData &data, QWidget *parent = nullptr);

    const OutlineBoxLabelData &data() const { return m_data; }

private:
    OutlineBoxLabelData m_data;
};

} // namespace kx::design
