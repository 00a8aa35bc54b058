/*
 * Builds the open list as a box holding a scroll area with one row per string. Each row reports
 * pointer entry, exit and click by index, and those reports choose one of the four row styles
 * through applyStyle. m_styleList records the style each row uses. The box height follows the rows
 * up to the maximum, and a non-spontaneous show restyles every row from the current selection.
 */
#include "design/dropdown/BoxDropdownList.h"

#include "design/dropdown/BoxDropdownItem.h"
#include "design/dropdown/BoxDropdownRow.h"
#include "design/geometry/Points.h"
#include "design/paint/OutlinedBox.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

namespace kx::design {

namespace {

/// The list box: the scroll area on the list's fill.
class ListBox : public QWidget {
public:
    explicit ListBox(const OutlinedBox &box)
        : m_box(box)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_box.paintFill(painter, QRectF(rect()));
    }

private:
    OutlinedBox m_box;
};

} // namespace

BoxDropdownList::BoxDropdownList(std::optional<int> indexSelect, const QStringList &list,
    const BoxDropdownListData &data, double maxHeight, std::function<void(int)> callback, QWidget *parent)
    : QWidget(parent)
    , m_indexSelect(indexSelect)
    , m_list(list)
    , m_data(data)
    , m_maxHeight(maxHeight)
    , m_callback(std::move(callback))
{
    // The same fill, corner and outline feed the box painter and, further down, the outline
    // overlay.
    const OutlinedBox chrome { .fill = data.backgroundColor,
        .cornerRadius = data.cornerRadius,
        .outlineWidth = data.outlineWidth,
        .outlineColor = data.outlineColor };
    m_box = new ListBox(chrome);
    m_scroll = new QScrollArea(m_box);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(toPixels(data.horizontalPadding), toPixels(data.verticalPadding),
        toPixels(data.horizontalPadding), toPixels(data.verticalPadding));
    m_rows->setSpacing(toPixels(data.spacing));
    m_rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll->setWidget(m_content);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_scroll);
    new OutlineOverlay(chrome, m_box);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_box);
    // Only a finite maximum caps the widget and adds a stretch under the box, so any extra height
    // goes below the box and not into it.
    if (std::isfinite(maxHeight)) {
        outer->addStretch(1);
        setMaximumHeight(toPixels(maxHeight));
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buildRows();
}

void BoxDropdownList::buildRows()
{
    for (auto *row : m_rowWidgets)
        delete row;
    m_rowWidgets.clear();
    m_styleList = QList<BoxDropdownItemData>(m_list.size(), m_data.enable);
    for (int i = 0; i < m_list.size(); ++i) {
        // Each lambda captures its row's index i, which stays valid until the next rebuild
        // replaces the rows.
        auto *row = new BoxDropdownRow(new BoxDropdownItem(m_list[i], m_data.enable),
            [this, i](bool in) { in ? pointerEntered(i) : pointerLeft(i); });
        connect(row, &QAbstractButton::clicked, this, [this, i] { clicked(i); });
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
    }
    // The box is as tall as its rows, up to the maximum; beyond that the rows scroll.
    m_rows->activate();
    // The activate() call above refreshes the rows' size hint before boxHeight reads it.
    m_box->setFixedHeight(boxHeight());
    updateGeometry();
}

void BoxDropdownList::setIndexSelect(std::optional<int> index)
{
    m_indexSelect = index;
}

void BoxDropdownList::setList(const QStringList &list)
{
    m_list = list;
    buildRows();
    // buildRows leaves every row as enable; resetStyles then gives the selected row, if there is
    // one, its select style.
    resetStyles();
}

QWidget *BoxDropdownList::row(int index) const
{
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

QWidget *BoxDropdownList::listBox() const
{
    return m_box;
}

bool BoxDropdownList::isSelected(int index) const
{
    return m_indexSelect && *m_indexSelect == index;
}

void BoxDropdownList::applyStyle(int index, const BoxDropdownItemData &style)
{
    if (index < 0 || index >= m_styleList.size())
        return;
    m_styleList[index] = style;
    // The cast holds because buildRows stores only BoxDropdownRow widgets.
    auto *row = static_cast<BoxDropdownRow *>(m_rowWidgets[index]);
    row->item()->setData(style);
    // The row's selected flag is refreshed with every style change, from the current selection.
    row->setSelected(isSelected(index));
}

void BoxDropdownList::resetStyles()
{
    for (int i = 0; i < m_styleList.size(); ++i)
        applyStyle(i, m_data.enable);
    if (m_indexSelect)
        applyStyle(*m_indexSelect, m_data.select); // ignored when it names no row
}

void BoxDropdownList::pointerEntered(int index)
{
    // With row 2 selected, entering row 2 gives selectHover and entering row 3 gives hover.
    applyStyle(index, isSelected(index) ? m_data.selectHover : m_data.hover);
}

void BoxDropdownList::pointerLeft(int index)
{
    applyStyle(index, isSelected(index) ? m_data.select : m_data.enable);
}

void BoxDropdownList::clicked(int index)
{
    m_indexSelect = index;
    // Every row goes back to enable before the clicked one is marked, so the previous selection
    // loses its select style.
    for (int i = 0; i < m_styleList.size(); ++i)
        applyStyle(i, m_data.enable);
    applyStyle(index, m_data.select);
    emit indexSelectChanged(m_indexSelect);
    if (m_callback)
        m_callback(index);
}

void BoxDropdownList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show started by the program, not by the window system, restyles the rows. Until that
    // happens, a selection from the constructor or from setIndexSelect is not drawn.
    if (!event->spontaneous())
        resetStyles();
}

int BoxDropdownList::boxHeight() const
{
    const int content = m_rows->sizeHint().height();
    // Rows wanting 300 pixels under a 200-point maximum get the smaller of 300 and toPixels(200);
    // with no maximum the box is 300.
    return std::isfinite(m_maxHeight) ? std::min(content, toPixels(m_maxHeight)) : content;
}

QSize BoxDropdownList::sizeHint() const
{
    // The width is the rows' own hint; the height is the capped box height, without the stretch
    // below.
    return QSize(m_rows->sizeHint().width(), boxHeight());
}

} // namespace kx::design
