#pragma once

#include "design/dropdown/BoxDropDownData.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <limits>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kx::design {

class BoxDropdownItem;

/// The open drop-down list. The selection belongs to the caller: the list reads it through
/// setIndexSelect() and reports a click by indexSelectChanged() and then the callback. Rows restyle on
/// pointer entry and exit and on a click; a selection changed from outside restyles nothing until the
/// list is shown again or the pointer moves over a row. An index that names no row counts as none.
class BoxDropdownList : public QWidget {
    Q_OBJECT
public:
    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    BoxDropdownList(std::optional<int> indexSelect, const QStringList &list, const BoxDropdownListData &data,
        double maxHeight = unlimited, std::function<void(int)> callback = {}, QWidget *parent = nullptr);

    std::optional<int> indexSelect() const { return m_indexSelect; }
    /// The caller's selection changed; rows keep their styles until the next event that restyles them.
    void setIndexSelect(std::optional<int> index);
    /// New choices: every row starts as not selected, not hovered.
    void setList(const QStringList &list);
    const QStringList &list() const { return m_list; }
    const BoxDropdownListData &data() const { return m_data; }

    /// The style each row is drawn with now.
    const QList<BoxDropdownItemData> &styleList() const { return m_styleList; }
    /// Row i's widget (its geometry is in the scrolled content's coordinates).
    QWidget *row(int index) const;
    /// The list box (scroll area with fill and outline), without the spacer below it.
    QWidget *listBox() const;

    QSize sizeHint() const override;

signals:
    void indexSelectChanged(std::optional<int> index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildRows();
    void resetStyles();
    void applyStyle(int index, const BoxDropdownItemData &style);
    void pointerEntered(int index);
    void pointerLeft(int index);
    void clicked(int index);
    bool isSelected(int index) const;
    int boxHeight() const;

    std::optional<int> m_indexSelect;
    QList<BoxDropdownItemData> m_styleList;
    QStringList m_list;
    BoxDropdownListData m_data;
    double m_maxHeight;
    std::function<void(int)> m_callback;
    QWidget *m_box;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
};

} // namespace kx::design
