/*
 * Builds the POST that checks a phone verification code, with the JSON header. The body is a flat
 * text map built here, not the record's own JSON.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/membership/PhoneVerificateCodeDataModel.h"

namespace kx {

/// Checks a verification code sent to a phone number.
struct PhoneVerificateCodeEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/check-verification";

    PhoneVerificateCodeEndpoint(QUrl baseURL, const PhoneVerificateCodeDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        // The number is sent twice, under "phone" and under "contact". Members follow the list
        // order: phone, contact, code. EmailVerificateCodeEndpoint posts to the same suffix with
        // "email" in place of "phone".
        fields.body = textMapBody({ { "phone", data.phone }, { "contact", data.phone }, { "code", data.code } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
