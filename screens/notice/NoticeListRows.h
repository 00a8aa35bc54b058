#pragma once

#include "api/models/notice/NoticeModel.h"
#include "screens/common/PagedListRow.h"

#include <QList>
#include <QMetaType>

namespace kx {

/// The notice list's rows, keyed by the notice's number: named by the title, described by
/// the date as shown.
struct NoticeListRows {
    static QList<PagedListRow> make(const QList<NoticeModel> &notices);
};

} // namespace kx

Q_DECLARE_METATYPE(kx::NoticeModel)
