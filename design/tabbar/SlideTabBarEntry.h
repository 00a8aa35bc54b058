#pragma once

#include "design/tabbar/TabBarItemData.h"

#include <QWidget>

namespace kx::design {

class DesignButton;
class TabBarItem;

/// One entry of a slide tab bar: a button labelled with the tab's item, shown in the
/// selected look while pressed or under the pointer, and free space of `bottomPadding`
/// under it for the highlight bar.
class SlideTabBarEntry : public QWidget {
    Q_OBJECT
public:
    SlideTabBarEntry(
        const QString &value, const TabBarItemData &itemData, double bottomPadding, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    DesignButton *button() const { return m_button; }
    /// The item the button shows now: its label, or the selected look while pressed or hovered.
    TabBarItem *shownItem() const;

private:
    QString m_value;
    bool m_selected = false;
    TabBarItem *m_label;
    DesignButton *m_button;
};

} // namespace kx::design
