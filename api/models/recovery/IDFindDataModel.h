#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonValue;

/// The data of a find-ID request. The endpoint sends the name and the first contact present.
struct IDFindDataModel {
    QString memberName {};
    std::optional<QString> email {};
    std::optional<QString> phone {};
    std::optional<QString> contact {};

    static constexpr const char *memberNameKey = "mberNm";
    static constexpr const char *emailKey = "email";
    static constexpr const char *phoneKey = "phone";
    static constexpr const char *contactKey = "contact";

    JsonValue encode() const;
};

} // namespace kx
