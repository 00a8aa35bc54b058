#pragma once

#include "design/tabbar/TabBarItemData.h"

#include <QAbstractButton>

namespace kx::design {

class TabBarItem;

/// One button of a slide tab bar: its item in the selected look while selected, pressed
/// or under the pointer, and free space of `bottomPadding` under the item for the
/// highlight bar.
class SlideTabBarEntry : public QAbstractButton {
    Q_OBJECT
public:
    SlideTabBarEntry(const QString &value, const TabBarItemData &itemData, double bottomPadding,
                     QWidget *parent = nullptr);

    QString value() const { return m_value; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    /// The item as shown.
    TabBarItem *item() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLook();

    QString m_value;
    double m_bottomPadding;
    bool m_selected = false;
    bool m_hovered = false;
    TabBarItem *m_label; ///< the plain look: sizes the button, never shown
    TabBarItem *m_shown;
};

} // namespace kx::design
