#pragma once

#include <QAbstractButton>
#include <functional>

namespace kx::design {

class BoxDropdownItem;

/// One clickable row of the open drop-down list, around its drawn item: it reports the pointer
/// entering and leaving, and the list marks the row it has chosen. To accessibility it is a list
/// item, selected while it is the chosen row, whose press action picks it as a click does.
class BoxDropdownRow : public QAbstractButton {
    Q_OBJECT
public:
    BoxDropdownRow(BoxDropdownItem *item, std::function<void(bool)> hovered, QWidget *parent = nullptr);

    BoxDropdownItem *item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    BoxDropdownItem *m_item;
    std::function<void(bool)> m_hovered;
    bool m_selected = false;
};

} // namespace kx::design
