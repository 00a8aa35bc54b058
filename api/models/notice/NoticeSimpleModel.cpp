/*
 * Builds and converts the short form of a notice used for neighbour links. As in the list row, the
 * private id is copied from `no` when the record is made or read, and it is never encoded. Title,
 * date and number are required; missing views become 0.
 */
#include "api/models/notice/NoticeSimpleModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

// The id is taken from the last argument, `no`.
NoticeSimpleModel::NoticeSimpleModel(qint64, QString title, QString registDate, qint64 views, qint64 no)
    : title(std::move(title))
    , registDate(std::move(registDate))
    , views(views)
    , no(no)
    , m_id(no)
{ }

NoticeSimpleModel NoticeSimpleModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    NoticeSimpleModel model;
    model.title = c.safeDecode<QString>(titleKey);
    model.registDate = c.safeDecode<QString>(registDateKey);
    model.views = c.safeDecodeIfPresent<qint64>(viewsKey).value_or(0);
    model.no = c.safeDecode<qint64>(noKey);
    // Set after `no` is read, so id() equals the decoded number.
    model.m_id = model.no;
    return model;
}

JsonValue NoticeSimpleModel::encode() const
{
    JsonEncoder e;
    e.encode(titleKey, title);
    e.encode(registDateKey, registDate);
    e.encode(viewsKey, views);
    e.encode(noKey, no);
    return std::move(e).value();
}

} // namespace kx
