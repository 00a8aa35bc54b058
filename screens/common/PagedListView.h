#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

namespace kx {

class PagedListModel;

/// Shows a paged list's rows as widgets, made only for the rows in view (a page of thousands
/// makes a screenful), and made anew only for rows the model reports changed. Rows of one kind
/// share one height, measured on the first row of that kind. The next page is asked for when the
/// last row comes into view; the loading dots stand under it meanwhile. The empty and the error
/// placeholder fill the visible area and nothing scrolls.
class PagedListView : public QScrollArea {
    Q_OBJECT
public:
    struct Style {
        int spacing = 4;
        int horizontal = 30;
        int top = 1;
        int bottom = 21;
    };
    /// Makes the widget of a row (the view gives it its place and takes it as a child).
    using RowFactory = std::function<QWidget *(int row)>;
    /// Makes a placeholder; null for an area left blank.
    using PlaceholderFactory = std::function<QWidget *()>;

    PagedListView(PagedListModel &model, const Style &style, RowFactory makeRow, QWidget *parent = nullptr);

    void setEmptyPlaceholder(PlaceholderFactory make) { m_makeEmpty = std::move(make); }
    void setErrorPlaceholder(PlaceholderFactory make) { m_makeError = std::move(make); }

    /// The widgets of the rows now made (those in view), in the list's order.
    QList<QWidget *> rows() const;
    /// The widget of row `index`; null while it is out of view.
    QWidget *rowWidget(int index) const;
    /// The loading dots; null when not shown.
    QWidget *pageIndicator() const { return m_pageIndicator; }
    /// The placeholder shown instead of the rows; null while rows show.
    QWidget *placeholder() const { return m_placeholder; }
    /// Every row widget made so far, for checks that nothing was made anew.
    int rowsMade() const { return m_rowsMade; }

    /// Brings row `index` into view.
    void scrollToRow(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsMoved(int from, int to);
    void rowsChanged(int first, int last);
    void reset();
    void showArea();
    void scheduleLayout();
    void layoutRows();
    int rowHeight(int index);
    void placeRows();
    void checkLastRow();
    void drop(QPointer<QWidget> &widget);

    PagedListModel &m_model;
    Style m_style;
    RowFactory m_makeRow;
    PlaceholderFactory m_makeEmpty;
    PlaceholderFactory m_makeError;
    QWidget *m_canvas;
    /// One entry a model row; null for rows out of view.
    QList<QPointer<QWidget>> m_made;
    /// The top of each row in the canvas; valid while `m_layoutDirty` is false.
    QList<int> m_tops;
    QHash<int, int> m_kindHeights;
    bool m_layoutDirty = true;
    bool m_layoutQueued = false;
    QPointer<QWidget> m_pageIndicator;
    QPointer<QWidget> m_placeholder;
    /// The last row that was seen come into view, with the number of rows at that moment.
    QString m_lastSeenKey;
    int m_lastSeenCount = -1;
    int m_rowsMade = 0;
};

} // namespace kx
