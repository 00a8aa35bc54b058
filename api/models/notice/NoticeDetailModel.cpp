/*
 * Reads and writes a full notice. Title, date and content are required and read with safeDecode.
 * The admin ID, views and attachments fall back to an empty string, 0 and an empty list. Each
 * neighbour notice is decoded by NoticeSimpleModel. encode always writes the defaulted members, so
 * a missing attachment list comes back out as an empty array.
 */
#include "api/models/notice/NoticeDetailModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

NoticeDetailModel NoticeDetailModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    NoticeDetailModel model;
    model.title = c.safeDecode<QString>(titleKey);
    model.adminID = c.safeDecodeIfPresent<QString>(adminIDKey).value_or(QString());
    model.registDate = c.safeDecode<QString>(registDateKey);
    model.content = c.safeDecode<QString>(contentKey);
    model.views = c.safeDecodeIfPresent<qint64>(viewsKey).value_or(0);
    // Each attachment is decoded by FileInfoModel::decode and so gets its own new id.
    model.fileInfos
        = c.safeDecodeIfPresent<std::vector<FileInfoModel>>(fileInfosKey).value_or(std::vector<FileInfoModel> {});
    // A missing neighbour stays nullopt, for example for the newest notice.
    model.preNotiData = c.safeDecodeIfPresent<NoticeSimpleModel>(preNotiDataKey);
    model.nextNotiData = c.safeDecodeIfPresent<NoticeSimpleModel>(nextNotiDataKey);
    return model;
}

JsonValue NoticeDetailModel::encode() const
{
    JsonEncoder e;
    e.encode(titleKey, title);
    e.encode(adminIDKey, adminID);
    e.encode(registDateKey, registDate);
    e.encode(contentKey, content);
    e.encode(viewsKey, views);
    e.encode(fileInfosKey, fileInfos);
    // Neighbours are the only members left out when absent.
    e.encodeIfPresent(preNotiDataKey, preNotiData);
    e.encodeIfPresent(nextNotiDataKey, nextNotiData);
    return std::move(e).value();
}

} // namespace kx
