#include "api/models/app/AppVersionModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

AppVersionModel AppVersionModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    AppVersionModel model;
    // Read as text and mapped afterwards: a platform we do not know is no failure.
    model.platform = fromRawValue<OSPlatform>(c.safeDecode<QString>(platformKey));
    model.fileName = c.safeDecodeIfPresent<QString>(fileNameKey);
    model.version = c.safeDecode<QString>(versionKey);
    model.filePath = c.safeDecodeIfPresent<QString>(filePathKey);
    return model;
}

JsonValue AppVersionModel::encode() const
{
    JsonEncoder e;
    e.encodeIfPresent(platformKey, platform);
    e.encodeIfPresent(fileNameKey, fileName);
    e.encode(versionKey, version);
    e.encodeIfPresent(filePathKey, filePath);
    return std::move(e).value();
}

} // namespace kx
