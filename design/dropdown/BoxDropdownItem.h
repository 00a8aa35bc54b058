#pragma once

#include "design/dropdown/BoxDropDownData.h"

#include <QWidget>

namespace kx::design {

class StyledText;

/// One row of the open drop-down list: the text, padded, on the row style's fill. Handles no pointer
/// events itself.
class BoxDropdownItem : public QWidget {
    Q_OBJECT
public:
    BoxDropdownItem(const QString &text, const BoxDropdownItemData &data, QWidget *parent = nullptr);

    void setData(const BoxDropdownItemData &data);
    const BoxDropdownItemData &data() const { return m_data; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoxDropdownItemData m_data;
    StyledText *m_text;
};

} // namespace kx::design
