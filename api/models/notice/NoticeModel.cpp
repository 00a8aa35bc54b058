/*
 * Builds and converts one notice-list row. Both the constructor and decode copy the notice number
 * into the private id, so id() matches no at the moment the row is made or read. A later change to
 * `no` does not update id(). The id is never encoded, and decode rebuilds it from "no".
 */
#include "api/models/notice/NoticeModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

NoticeModel::NoticeModel(qint64 no, QString title, QString adminID, qint64 views, QString registDate)
    : no(no)
    , title(std::move(title))
    , adminID(std::move(adminID))
    , views(views)
    , registDate(std::move(registDate))
    , m_id(no)
{ }

NoticeModel NoticeModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    NoticeModel model;
    // The number is required; the id below is derived from it.
    model.no = c.safeDecode<qint64>(noKey);
    model.title = c.safeDecode<QString>(titleKey);
    // A missing admin ID becomes an empty string and missing views become 0; encode still writes
    // both.
    model.adminID = c.safeDecodeIfPresent<QString>(adminIDKey).value_or(QString());
    model.views = c.safeDecodeIfPresent<qint64>(viewsKey).value_or(0);
    model.registDate = c.safeDecode<QString>(registDateKey);
    // Must follow the read of `no`; before this line m_id still holds its default 0.
    model.m_id = model.no;
    return model;
}

JsonValue NoticeModel::encode() const
{
    JsonEncoder e;
    e.encode(noKey, no);
    e.encode(titleKey, title);
    e.encode(adminIDKey, adminID);
    e.encode(viewsKey, views);
    e.encode(registDateKey, registDate);
    return std::move(e).value();
}

} // namespace kx
