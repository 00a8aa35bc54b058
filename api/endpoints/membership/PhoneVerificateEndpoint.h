/*
 * Builds the POST that has a verification code sent to a phone number, with the JSON header. The
 * body is a flat text map built here.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/membership/PhoneVerificateDataModel.h"

namespace kx {

/// Has a verification code sent to a phone number.
struct PhoneVerificateEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/send-verification";

    PhoneVerificateEndpoint(QUrl baseURL, const PhoneVerificateDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        // The member ID travels as "mberId", and the number is sent both as "phone" and as
        // "contact", in that order. EmailVerificateEndpoint shares the suffix.
        fields.body = textMapBody({ { "mberId", data.memberID }, { "phone", data.phone }, { "contact", data.phone } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
