/*
 * Delegates both directions to the servicefields templates, so its JSON form matches
 * ServiceModel's field for field without a second key list.
 */
#include "api/models/service/ServiceDetailModel.h"

#include "api/models/service/ServiceFields.h"

namespace kx {

ServiceDetailModel ServiceDetailModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ServiceDetailModel model;
    servicefields::read(c, model);
    return model;
}

JsonValue ServiceDetailModel::encode() const
{
    return servicefields::write(*this);
}

} // namespace kx
