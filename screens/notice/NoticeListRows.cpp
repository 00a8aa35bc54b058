/*
 * Turns notices into list rows in the same order. Each row is keyed by the notice's number as
 * text, named by its cut title, described by its formatted date, and carries the notice itself for
 * the row factory.
 */
#include "screens/notice/NoticeListRows.h"

#include "design/format/DateTextFormatting.h"
#include "design/text/DisplayText.h"

namespace kx {

QList<PagedListRow> NoticeListRows::make(const QList<NoticeModel> &notices)
{
    QList<PagedListRow> rows;
    rows.reserve(notices.size());
    for (const auto &notice : notices)
        rows.append({ .key = QString::number(notice.no),
            .name = design::displayText(notice.title),
            .description = design::DateTextFormatting::convertHyhpenDate(notice.registDate),
            .value = QVariant::fromValue(notice) });
    return rows;
}

} // namespace kx
