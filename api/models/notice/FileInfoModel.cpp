/*
 * Maps one notice attachment between JSON and FileInfoModel. All three members are optional and
 * read with plain decodeIfPresent. The id is neither read nor written, so decoding an encoded
 * value gives a new id.
 */
#include "api/models/notice/FileInfoModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

FileInfoModel FileInfoModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    FileInfoModel model;
    model.fileName = c.decodeIfPresent<QString>(fileNameKey);
    model.fileSize = c.decodeIfPresent<qint64>(fileSizeKey);
    model.url = c.decodeIfPresent<QString>(urlKey);
    return model;
}

JsonValue FileInfoModel::encode() const
{
    JsonEncoder e;
    // Any member that holds no value is left out of the JSON.
    e.encodeIfPresent(fileNameKey, fileName);
    e.encodeIfPresent(fileSizeKey, fileSize);
    e.encodeIfPresent(urlKey, url);
    return std::move(e).value();
}

} // namespace kx
