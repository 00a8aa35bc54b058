#pragma once

#include <QString>
#include <QVariant>

namespace kx {

/// One row of a paged list as the list draws it. Two rows with the same key are the same
/// item; when everything else is equal too the row is drawn as before and is not made anew.
struct PagedListRow {
    /// Stays with the item across pages and refreshes (a sub-ID, a notice number).
    QString key {};
    /// Rows of one kind share one look and one height.
    int kind = 0;
    /// What assistive technology reads: the name, then the description.
    QString name {};
    QString description {};
    /// False for a row that takes no press.
    bool enabled = true;
    /// The item itself, for the view that draws the row.
    QVariant value {};

    /// Drawn the same: everything but the value, which the texts above stand for.
    bool drawnAs(const PagedListRow &other) const
    {
        return key == other.key && kind == other.kind && name == other.name && description == other.description
            && enabled == other.enabled;
    }
};

} // namespace kx
