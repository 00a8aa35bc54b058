/*
 * Reads and writes the sign-up request. Six members are required and read with plain decode, so a
 * missing key fails with the decoder's own error. Three members are optional: decode leaves them
 * nullopt when absent, and encode leaves them out when empty.
 */
#include "api/models/membership/SignUpDataModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

SignUpDataModel SignUpDataModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    SignUpDataModel model;
    model.memberID = c.decode<QString>(memberIDKey);
    model.memberPassword = c.decode<QString>(memberPasswordKey);
    model.memberName = c.decode<QString>(memberNameKey);
    model.email = c.decode<QString>(emailKey);
    model.phone = c.decode<QString>(phoneKey);
    // The auth type is read as text and mapped through the RawValues table, so only "phone",
    // "email" or "none" match.
    model.authType = c.decode<SignUpAuthType>(authTypeKey);
    model.phoneVerificationID = c.decodeIfPresent<qint64>(phoneVerificationIDKey);
    model.isTerms = c.decodeIfPresent<bool>(isTermsKey);
    model.isPrivacy = c.decodeIfPresent<bool>(isPrivacyKey);
    return model;
}

JsonValue SignUpDataModel::encode() const
{
    JsonEncoder e;
    e.encode(memberIDKey, memberID);
    e.encode(memberPasswordKey, memberPassword);
    e.encode(memberNameKey, memberName);
    e.encode(emailKey, email);
    e.encode(phoneKey, phone);
    // Written back as its table text, so SignUpAuthType::email goes out as "email".
    e.encode(authTypeKey, authType);
    // When phoneVerificationID, isTerms or isPrivacy is nullopt, its key is left out of the body.
    e.encodeIfPresent(phoneVerificationIDKey, phoneVerificationID);
    e.encodeIfPresent(isTermsKey, isTerms);
    e.encodeIfPresent(isPrivacyKey, isPrivacy);
    return std::move(e).value();
}

} // namespace kx
