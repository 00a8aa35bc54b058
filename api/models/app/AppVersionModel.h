#pragma once

#include "api/base/OSPlatform.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The latest published client version for one platform.
struct AppVersionModel {
    /// Absent when the service names a platform this client does not know.
    std::optional<OSPlatform> platform;
    std::optional<QString> fileName;
    QString version;
    /// The address of the update feed, when the service gives one.
    std::optional<QString> filePath;

    static constexpr const char *platformKey = "platform";
    static constexpr const char *fileNameKey = "fileName";
    static constexpr const char *versionKey = "version";
    static constexpr const char *filePathKey = "filePath";

    static AppVersionModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
