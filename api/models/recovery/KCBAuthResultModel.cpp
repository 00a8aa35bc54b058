/*
 * Maps the verification result to and from JSON using the file-local key names below, one per
 * member. Decode and encode share these constants, so the two directions stay in step.
 */
#include "api/models/recovery/KCBAuthResultModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

namespace {
const char *const resultCodeKey = "resultCode";
const char *const resultMessageKey = "resultMessage";
const char *const requestIdKey = "requestId";
const char *const nameKey = "name";
const char *const birthDateKey = "birthDate";
const char *const sexKey = "sex";
const char *const nfCodeKey = "nfCode";
const char *const mobileCarrierCodeKey = "mobileCarrierCode";
const char *const phoneNumberKey = "phoneNumber";
const char *const phoneVerificationIdKey = "phoneVerificationId";
} // namespace

KCBAuthResultModel KCBAuthResultModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    // Every text member goes through this helper: when the optional read yields nothing, the
    // member becomes the empty QString.
    auto text = [&c](const char *key) { return c.safeDecodeIfPresent<QString>(key).value_or(QString()); };
    KCBAuthResultModel model;
    model.resultCode = text(resultCodeKey);
    model.resultMessage = text(resultMessageKey);
    model.requestId = text(requestIdKey);
    model.name = text(nameKey);
    model.birthDate = text(birthDateKey);
    model.sex = text(sexKey);
    model.nfCode = text(nfCodeKey);
    model.mobileCarrierCode = text(mobileCarrierCodeKey);
    model.phoneNumber = text(phoneNumberKey);
    // The verification ID is the only number; -1 is taken when the read yields nothing, the same
    // value as the member's default.
    model.phoneVerificationId = c.safeDecodeIfPresent<qint64>(phoneVerificationIdKey).value_or(-1);
    return model;
}

JsonValue KCBAuthResultModel::encode() const
{
    JsonEncoder e;
    e.encode(resultCodeKey, resultCode);
    e.encode(resultMessageKey, resultMessage);
    e.encode(requestIdKey, requestId);
    e.encode(nameKey, name);
    e.encode(birthDateKey, birthDate);
    e.encode(sexKey, sex);
    e.encode(nfCodeKey, nfCode);
    e.encode(mobileCarrierCodeKey, mobileCarrierCode);
    e.encode(phoneNumberKey, phoneNumber);
    // Encode writes every member unconditionally, so an unset verification ID goes out as -1 and
    // empty texts go out as empty strings.
    e.encode(phoneVerificationIdKey, phoneVerificationId);
    return std::move(e).value();
}

} // namespace kx
