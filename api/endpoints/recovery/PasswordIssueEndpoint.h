/*
 * Builds a POST with the JSON header that has a temporary password issued. The body is a flat text
 * map with the ID, the name and at most one contact.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/recovery/PasswordIssueDataModel.h"

namespace kx {

/// Has a temporary password issued.
struct PasswordIssueEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/issue-password";
    // This key is defined here rather than taken from the record, so a phone and an e-mail both go
    // under the same member name.
    static constexpr const char *contactKey = "contact";

    PasswordIssueEndpoint(QUrl baseURL, const PasswordIssueDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        fields.body = bodyOf(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
    /// The address or number travels under "contact" here, the phone number first.
    static std::optional<QByteArray> bodyOf(const PasswordIssueDataModel &data)
    {
        using M = PasswordIssueDataModel;
        // The ternary picks phone when it holds a value, otherwise email, and binds to that
        // optional. The three-member body is used only if the picked one holds a value.
        if (const auto &contact = data.phone ? data.phone : data.email)
            return textMapBody(
                { { M::memberIDKey, data.memberID }, { M::memberNameKey, data.memberName }, { contactKey, *contact } });
        // Reached when neither phone nor email is present, so the body holds only the ID and the
        // name.
        return textMapBody({ { M::memberIDKey, data.memberID }, { M::memberNameKey, data.memberName } });
    }
};

} // namespace kx
