#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonValue;

/// The data of a temporary-password or password-reset request. The reset sends its own JSON form;
/// the temporary-password endpoint builds a body of its own.
struct PasswordIssueDataModel {
    QString memberID {};
    QString memberName {};
    std::optional<QString> email {};
    std::optional<QString> phone {};

    static constexpr const char *memberIDKey = "mberId";
    static constexpr const char *memberNameKey = "mberNm";
    static constexpr const char *emailKey = "email";
    static constexpr const char *phoneKey = "phone";

    JsonValue encode() const;
};

} // namespace kx
