/*
 * Declares the fill box label, a BoxLabel that keeps a copy of the FillBoxLabelData it was built
 * from and returns it by reference.
 */
#pragma once

#include "design/label/BoxLabel.h"
#include "design/label/FillBoxLabelData.h"

namespace kx::design {

class FillBoxLabel : public BoxLabel {
    Q_OBJECT
public:
    explicit FillBoxLabel(const FillBoxLabelData &data, QWidget *parent = nullptr);

    const FillBoxLabelData &data() const { return m_data; }

private:
    FillBoxLabelData m_data;
};

} // namespace kx::design
