#pragma once

#include "screens/common/PagedListRow.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

namespace kx {

/// The rows of a list that loads a page at a time, and what the list area shows instead of
/// them. New rows are merged by key: a row drawn as before stays as it is (no reset, no new
/// row), so a refresh that changes one item repaints one row.
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, ValueRole };
    /// What the list area shows.
    enum class Area { rows, empty, error };
    Q_ENUM(Area)

    struct Paging {
        /// Whether a further page may be asked for now (one at a time, not past the end).
        std::function<bool()> canFetchMore;
        /// Asks for the next page; its rows come through `setRows`.
        std::function<void()> fetchMore;
    };

    explicit PagedListModel(QObject *parent = nullptr);

    void setPaging(Paging paging) { m_paging = std::move(paging); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    const PagedListRow &row(int index) const { return m_rows.at(index); }
    const QList<PagedListRow> &rows() const { return m_rows; }
    /// Brings the rows to `next` with the fewest changes: rows whose key is gone are taken
    /// away, rows that moved are moved, new ones inserted, and rows drawn differently changed.
    void setRows(const QList<PagedListRow> &next);

    Area area() const { return m_area; }
    void setArea(Area area);
    /// A further page is on its way (the list shows its loading dots).
    bool isLoadingMore() const { return m_loadingMore; }
    void setLoadingMore(bool loading);

signals:
    void areaChanged();
    void loadingMoreChanged();

private:
    /// One of this model's rows (asked about the root or a stale index, the model has nothing to say).
    bool isRow(const QModelIndex &index) const;
    void removeGone(const QList<PagedListRow> &next);
    int findFrom(int start, const QString &key) const;
    void update(int index, const PagedListRow &next);

    QList<PagedListRow> m_rows;
    Paging m_paging;
    Area m_area = Area::rows;
    bool m_loadingMore = false;
};

} // namespace kx
