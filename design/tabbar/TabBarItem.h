#pragma once

#include "design/tabbar/TabBarItemData.h"

#include <QWidget>

namespace kx::design {

class StyledText;

/// One tab: its localised title in the selected or the unselected style, with vertical
/// padding, taking all the width it is offered, on the item background.
class TabBarItem : public QWidget {
    Q_OBJECT
public:
    /// `title` is a localisation key.
    TabBarItem(const QString &title, const TabBarItemData &data, bool isSelect, QWidget *parent = nullptr);

    bool isSelect() const { return m_isSelect; }
    void setSelect(bool select);
    QString title() const { return m_title; }
    /// The title text as shown.
    StyledText *text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    QString m_title;
    TabBarItemData m_data;
    bool m_isSelect;
    StyledText *m_text;
};

} // namespace kx::design
