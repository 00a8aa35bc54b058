#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The result of an identity verification by the outside verification service, as it returns it.
/// JSON keys are the member names; missing or null members take defaults.
struct KCBAuthResultModel {
    QString resultCode;
    QString resultMessage;
    QString requestId;
    QString name;
    QString birthDate;
    QString sex;
    QString nfCode;
    QString mobileCarrierCode;
    QString phoneNumber;
    qint64 phoneVerificationId = -1;

    static KCBAuthResultModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
