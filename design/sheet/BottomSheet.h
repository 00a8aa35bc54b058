#pragma once

#include "design/sheet/BottomSheetData.h"

#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace kx::design {

/// Builds a row view from its text and its style (the selected row's style or the others').
using BottomSheetItemBuilder = std::function<QWidget *(const QString &text, const BottomSheetItemData &style)>;

/// A modal choice list over the area it covers: a panel of rows slides up from the bottom over a dim
/// layer. A click on a row writes its index and closes the sheet; a click on the dim layer, or a drag
/// of more than 100 points downward, closes it without a choice. The shown flag and the selection belong
/// to the caller: the sheet follows setIsShow()/setIndexSelect() and reports its own writes through the
/// signals. Once closed it lets the pointer through to what it covers.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double closeDistance = 100;
    static constexpr double dragMinimum = 10;
    static constexpr int animationMs = 300;

    bool isShow() const { return m_isShow; }
    void setIsShow(bool show);
    std::optional<int> indexSelect() const { return m_indexSelect; }
    void setIndexSelect(std::optional<int> index);
    const QStringList &list() const { return m_list; }

    /// The panel, its measured height (500 until it has been on screen) and the current drag.
    QWidget *panel() const { return m_panel; }
    double measuredHeight() const { return m_height; }
    double dragOffset() const { return m_dragOffset; }
    /// How far the panel stands below its resting place now (animations included).
    double panelOffset() const { return m_offset; }
    /// The dim layer's opacity now.
    double dimOpacity() const { return m_dim; }
    /// Row i's clickable widget.
    QWidget *row(int index) const;
    QWidget *header() const { return m_header; }

signals:
    void isShowChanged(bool show);
    void indexSelectChanged(std::optional<int> index);

protected:
    struct Style {
        QColor dimmColor;
        QColor backgroundColor;
        double cornerRadius = 0;
        double horizontalPadding = 0;
        double topPadding = 0;
        double bottomPadding = 0;
        double headerPadding = 0;
    };

    BottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list, const Style &style,
        const BottomSheetItemData &enable, const BottomSheetItemData &select, QWidget *header,
        BottomSheetItemBuilder item, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void place();
    void animateTo(bool show);
    void writeIsShow(bool show);
    void rowClicked(int index);
    void pointerPressed(const QPointF &global);
    /// Whether the move is (now) a drag.
    bool pointerMoved(const QPointF &global);
    /// Whether the release ended a drag.
    bool pointerReleased(const QPointF &global);

    bool m_isShow;
    std::optional<int> m_indexSelect;
    QStringList m_list;
    Style m_style;
    BottomSheetItemData m_enable;
    BottomSheetItemData m_select;
    QWidget *m_header;
    BottomSheetItemBuilder m_item;
    double m_height = 500;
    bool m_measured = false;
    double m_dragOffset = 0;
    double m_offset = 0;
    double m_dim = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    QWidget *m_panel;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
    QVariantAnimation *m_animation;
};

/// A sheet of rows only.
class BasicBottomSheet : public BottomSheet {
    Q_OBJECT
public:
    BasicBottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list,
        const BasicBottomSheetData &data, const BasicBottomSheetItemData &enable,
        const BasicBottomSheetItemData &select, BottomSheetItemBuilder item, QWidget *parent = nullptr);
    const BasicBottomSheetData &data() const { return m_data; }

private:
    BasicBottomSheetData m_data;
};

/// A sheet with a header view of the caller's above the rows.
class HeaderBottomSheet : public BottomSheet {
    Q_OBJECT
public:
    HeaderBottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list,
        const HeaderBottomSheetData &data, const BottomSheetItemData &enable, const BottomSheetItemData &select,
        const std::function<QWidget *()> &header, BottomSheetItemBuilder item, QWidget *parent = nullptr);
    const HeaderBottomSheetData &data() const { return m_data; }

private:
    HeaderBottomSheetData m_data;
};

} // namespace kx::design
