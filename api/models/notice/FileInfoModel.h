#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One attachment of a notice. Read plainly; every made or decoded value gets a new `id`.
struct FileInfoModel {
    QUuid id = QUuid::createUuid();
    std::optional<QString> fileName;
    std::optional<qint64> fileSize;
    std::optional<QString> url;

    static constexpr const char *fileNameKey = "fileName";
    static constexpr const char *fileSizeKey = "fileSize";
    static constexpr const char *urlKey = "url";

    static FileInfoModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
