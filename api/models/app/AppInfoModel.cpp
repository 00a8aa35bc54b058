/*
 * Converts the service's terms-of-use and privacy-policy texts between JSON and AppInfoModel; both
 * are read with safeDecode as required members, and encode writes both back under the same keys.
 */
#include "api/models/app/AppInfoModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

AppInfoModel AppInfoModel::decode(const JsonDecoder &decoder)
{
    // Both members are read from the same object container; a missing key is handled by
    // safeDecode, not by this code.
    auto c = decoder.container();
    AppInfoModel model;
    model.termsOfUse = c.safeDecode<QString>(termsOfUseKey);
    model.privacyPolicy = c.safeDecode<QString>(privacyPolicyKey);
    return model;
}

JsonValue AppInfoModel::encode() const
{
    JsonEncoder e;
    e.encode(termsOfUseKey, termsOfUse);
    e.encode(privacyPolicyKey, privacyPolicy);
    return std::move(e).value();
}

} // namespace kx
