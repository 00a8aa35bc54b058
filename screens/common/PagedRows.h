#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace kx {

/// The bottom of a list that loads its rows a page at a time: the loading dots under the last
/// row, and the moment the last row comes into view.
class PagedRows {
public:
    /// `stack` holds the rows, then a closing stretch, in a vertical layout inside `area`.
    PagedRows(QScrollArea &area, QWidget *&stack, QList<QWidget *> &rows);

    /// Shows or takes away the loading dots under the last row.
    void setPageIndicator(bool show);
    QWidget *pageIndicator() const { return m_pageIndicator; }
    /// The rows were taken away with the dots among them.
    void forgetPageIndicator() { m_pageIndicator = nullptr; }

    /// True once each time the last row comes into view (it must leave the view, or another row
    /// become the last, before it counts again).
    bool lastRowCameIntoView();

private:
    QScrollArea &m_area;
    QWidget *&m_stack;
    QList<QWidget *> &m_rows;
    QPointer<QWidget> m_pageIndicator;
    QPointer<QWidget> m_lastRowSeen;
};

} // namespace kx
