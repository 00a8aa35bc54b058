#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The terms of use and the privacy policy the service publishes for the client.
struct AppInfoModel {
    QString termsOfUse;
    QString privacyPolicy;

    static constexpr const char *termsOfUseKey = "tos";
    static constexpr const char *privacyPolicyKey = "pp";

    static AppInfoModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
