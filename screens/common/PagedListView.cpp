#include "screens/common/PagedListView.h"

#include "screens/common/DotIndicator.h"
#include "screens/common/PagedListModel.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace kx {

namespace {
/// Rows this far beyond the visible area are made too, so that a small scroll shows no gap.
constexpr double madeBeyondView = 0.5;
} // namespace

PagedListView::PagedListView(PagedListModel &model, const Style &style, RowFactory makeRow, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_style(style)
    , m_makeRow(std::move(makeRow))
    , m_canvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    setWidget(m_canvas);

    connect(&model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    connect(&model, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex &, int start, int, const QModelIndex &, int row) { rowsMoved(start, row); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &first, const QModelIndex &last) { rowsChanged(first.row(), last.row()); });
    connect(&model, &QAbstractItemModel::modelReset, this, &PagedListView::reset);
    connect(&model, &PagedListModel::areaChanged, this, &PagedListView::showArea);
    connect(&model, &PagedListModel::loadingMoreChanged, this, &PagedListView::scheduleLayout);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedListView::placeRows);
    reset();
}

QList<QWidget *> PagedListView::rows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &row : m_made) {
        if (row)
            out << row.data();
    }
    return out;
}

QWidget *PagedListView::rowWidget(int index) const
{
    return index >= 0 && index < m_made.size() ? m_made.at(index).data() : nullptr;
}

void PagedListView::scrollToRow(int index)
{
    if (m_layoutDirty)
        layoutRows();
    if (index >= 0 && index < m_tops.size())
        verticalScrollBar()->setValue(m_tops.at(index) - m_style.top);
}

void PagedListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_placeholder)
        m_placeholder->setGeometry(viewport()->rect());
    if (event->size().width() != event->oldSize().width())
        m_kindHeights.clear();
    m_layoutDirty = true;
    layoutRows();
}

void PagedListView::rowsInserted(int first, int last)
{
    m_made.insert(first, last - first + 1, QPointer<QWidget>());
    scheduleLayout();
}

void PagedListView::rowsRemoved(int first, int last)
{
    for (int i = first; i <= last; ++i)
        drop(m_made[i]);
    m_made.remove(first, last - first + 1);
    scheduleLayout();
}

void PagedListView::rowsMoved(int from, int to)
{
    // The model moves one row at a time, always to an earlier place.
    m_made.move(from, to);
    scheduleLayout();
}

void PagedListView::rowsChanged(int first, int last)
{
    for (int i = first; i <= last && i < m_made.size(); ++i)
        drop(m_made[i]);
    scheduleLayout();
}

void PagedListView::reset()
{
    for (QPointer<QWidget> &row : m_made)
        drop(row);
    m_made = QList<QPointer<QWidget>>(m_model.rowCount());
    showArea();
}

void PagedListView::showArea()
{
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    const PagedListModel::Area area = m_model.area();
    if (area != PagedListModel::Area::rows) {
        const PlaceholderFactory &make = area == PagedListModel::Area::empty ? m_makeEmpty : m_makeError;
        if (QWidget *placeholder = make ? make() : nullptr) {
            // On the viewport, not on the scrolled canvas: it takes the visible area and never scrolls.
            placeholder->setParent(viewport());
            placeholder->setGeometry(viewport()->rect());
            placeholder->show();
            m_placeholder = placeholder;
        }
    }
    m_layoutDirty = true;
    layoutRows();
}

void PagedListView::scheduleLayout()
{
    m_layoutDirty = true;
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    // Model changes come in bursts (a merge moves and inserts): the rows are placed once after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            if (m_layoutDirty)
                layoutRows();
        },
        Qt::QueuedConnection);
}

int PagedListView::rowHeight(int index)
{
    const int kind = m_model.row(index).kind;
    if (const auto known = m_kindHeights.constFind(kind); known != m_kindHeights.cend())
        return *known;
    // The first row of a kind is made to be measured; it is kept if it turns out to be in view.
    QPointer<QWidget> &row = m_made[index];
    if (!row) {
        row = m_makeRow(index);
        row->setParent(m_canvas);
        ++m_rowsMade;
    }
    const int width = std::max(0, viewport()->width() - 2 * m_style.horizontal);
    const int hint = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    // As a layout would: the hint within the row's own bounds (a row may set a fixed height only).
    const int height = std::clamp(hint, row->minimumHeight(), row->maximumHeight());
    m_kindHeights.insert(kind, height);
    return height;
}

void PagedListView::layoutRows()
{
    m_layoutDirty = false;
    const bool showRows = m_model.area() == PagedListModel::Area::rows;
    const int count = showRows ? m_model.rowCount() : 0;
    m_tops.resize(count);
    int y = m_style.top;
    for (int i = 0; i < count; ++i) {
        m_tops[i] = y;
        y += rowHeight(i) + m_style.spacing;
    }
    if (count > 0)
        y -= m_style.spacing;
    const bool dots = showRows && m_model.isLoadingMore() && count > 0;
    if (dots && !m_pageIndicator) {
        m_pageIndicator = new DotIndicator(m_canvas);
        m_pageIndicator->show();
    } else if (!dots && m_pageIndicator) {
        drop(m_pageIndicator);
    }
    if (m_pageIndicator) {
        const QSize size = m_pageIndicator->sizeHint();
        m_pageIndicator->setGeometry(
            (viewport()->width() - size.width()) / 2, y + m_style.spacing, size.width(), size.height());
        y += m_style.spacing + size.height();
    }
    const int height = showRows && count > 0 ? y + m_style.bottom : 0;
    m_canvas->resize(viewport()->width(), height);
    placeRows();
}

void PagedListView::placeRows()
{
    if (m_layoutDirty) {
        layoutRows();
        return;
    }
    const int count = int(m_tops.size());
    const int view = viewport()->height();
    const int from = verticalScrollBar()->value() - int(view * madeBeyondView);
    const int to = verticalScrollBar()->value() + view + int(view * madeBeyondView);
    // The first row reaching into the range; rows are sorted by their tops.
    int first = int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), from) - m_tops.cbegin()) - 1;
    first = std::max(first, 0);
    const int width = std::max(0, viewport()->width() - 2 * m_style.horizontal);
    int last = first - 1;
    for (int i = first; i < count && m_tops.at(i) < to; ++i) {
        QPointer<QWidget> &row = m_made[i];
        if (!row) {
            row = m_makeRow(i);
            row->setParent(m_canvas);
            ++m_rowsMade;
        }
        row->setGeometry(m_style.horizontal, m_tops.at(i), width, rowHeight(i));
        row->show();
        last = i;
    }
    for (int i = 0; i < m_made.size(); ++i) {
        if ((i < first || i > last) && m_made.at(i))
            drop(m_made[i]);
    }
    checkLastRow();
}

void PagedListView::checkLastRow()
{
    const int count = int(m_tops.size());
    if (count == 0) {
        m_lastSeenCount = -1;
        return;
    }
    const int lastTop = m_tops.at(count - 1);
    const int top = verticalScrollBar()->value();
    const bool inView = lastTop < top + viewport()->height() && lastTop + rowHeight(count - 1) > top;
    if (!inView) {
        m_lastSeenCount = -1;
        return;
    }
    // Once each time the last row comes into view: the same last row with the same rows (an
    // empty page, a failed one) asks nothing more until it has left the view.
    const QString key = m_model.row(count - 1).key;
    if (key == m_lastSeenKey && count == m_lastSeenCount)
        return;
    m_lastSeenKey = key;
    m_lastSeenCount = count;
    if (m_model.canFetchMore())
        m_model.fetchMore();
}

void PagedListView::drop(QPointer<QWidget> &widget)
{
    if (!widget)
        return;
    widget->hide();
    // Later: the row may be the one whose press is being handled.
    widget->deleteLater();
    widget = nullptr;
}

} // namespace kx
