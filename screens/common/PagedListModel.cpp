/*
 * Exposes PagedListRow values through display, accessibility and custom roles, and only allows
 * fetching while the rows area is shown and the Paging callbacks agree. setRows merges by key in
 * three steps. First it removes the missing keys, then it walks forward matching, moving or
 * inserting, and finally it trims what is left over. A row's dataChanged is emitted only when
 * drawnAs differs.
 */
#include "screens/common/PagedListModel.h"

#include <QSet>

namespace kx {

PagedListModel::PagedListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool PagedListModel::isRow(const QModelIndex &index) const
{
    // The row bound rejects stale indexes taken before a removal, and the model check rejects
    // other models' indexes.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() < m_rows.size();
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const PagedListRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.name;
    case Qt::AccessibleDescriptionRole:
        return row.description;
    case KeyRole:
        return row.key;
    case KindRole:
        return row.kind;
    case ValueRole:
        return row.value;
    default:
        return {};
    }
}

Qt::ItemFlags PagedListModel::flags(const QModelIndex &index) const
{
    if (!isRow(index))
        return Qt::NoItemFlags;
    return m_rows.at(index.row()).enabled ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::ItemNeverHasChildren;
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const
{
    // An unset callback means no fetching, and a placeholder area never asks for more.
    return !parent.isValid() && m_area == Area::rows && m_paging.canFetchMore && m_paging.canFetchMore();
}

void PagedListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent) && m_paging.fetchMore)
        m_paging.fetchMore();
}

void PagedListModel::setArea(Area area)
{
    if (m_area == area)
        return;
    m_area = area;
    emit areaChanged();
}

void PagedListModel::setLoadingMore(bool loading)
{
    if (m_loadingMore == loading)
        return;
    m_loadingMore = loading;
    emit loadingMoreChanged();
}

void PagedListModel::setRows(const QList<PagedListRow> &next)
{
    // After this, every remaining key is in `next`, so the walk below only matches, moves rows
    // from later places, or inserts.
    removeGone(next);
    QSet<QString> kept;
    kept.reserve(m_rows.size());
    for (const PagedListRow &row : std::as_const(m_rows))
        kept.insert(row.key);
    int at = 0;
    while (at < next.size()) {
        const PagedListRow &wanted = next.at(at);
        // Positions before `at` are already settled, so the search starts after them.
        if (at < m_rows.size() && m_rows.at(at).key == wanted.key) {
            update(at, wanted);
            ++at;
            continue;
        }
        if (const int from = findFrom(at + 1, wanted.key); from >= 0) {
            beginMoveRows({}, from, from, {}, at);
            m_rows.move(from, at);
            endMoveRows();
            update(at, wanted);
            ++at;
            continue;
        }
        // New items come in runs (a further page, a refresh's new items): one insert a run.
        int end = at + 1;
        // For old rows [A, B] and next [X, Y, A, B], the run spans X and Y until A, an existing
        // key, so one insert covers rows 0–1.
        while (end < next.size() && !kept.contains(next.at(end).key))
            ++end;
        beginInsertRows({}, at, end - 1);
        for (int i = at; i < end; ++i)
            m_rows.insert(i, next.at(i));
        endInsertRows();
        at = end;
    }
    // For old rows [A, A] and next [A], both rows survive removeGone, one is matched, and the
    // trailing one is cut here.
    if (m_rows.size() > next.size()) {
        // Left over: a key the new rows hold fewer times than the old ones did.
        beginRemoveRows({}, int(next.size()), int(m_rows.size()) - 1);
        m_rows.resize(next.size());
        endRemoveRows();
    }
}

void PagedListModel::removeGone(const QList<PagedListRow> &next)
{
    QSet<QString> wanted;
    wanted.reserve(next.size());
    for (const PagedListRow &row : next)
        wanted.insert(row.key);
    // Going backward keeps the unvisited indexes valid. For old rows [A, B, C, D] with A and D
    // kept, rows 1–2 go in one removal.
    int i = int(m_rows.size()) - 1;
    while (i >= 0) {
        if (wanted.contains(m_rows.at(i).key)) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wanted.contains(m_rows.at(i).key))
            --i;
        beginRemoveRows({}, i + 1, last);
        m_rows.remove(i + 1, last - i);
        endRemoveRows();
    }
}

int PagedListModel::findFrom(int start, const QString &key) const
{
    for (int i = start; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return i;
    }
    return -1;
}

void PagedListModel::update(int index, const PagedListRow &next)
{
    const bool same = m_rows.at(index).drawnAs(next);
    // The value is always replaced, even when no signal is emitted.
    m_rows[index] = next;
    if (!same)
        emit dataChanged(this->index(index), this->index(index));
}

} // namespace kx
