#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// The search of a find-IDs request; the endpoint sends it as query items.
struct IDsFindDataModel {
    QString memberName;
    QString contact;
    qint64 page = 0;
    qint64 size = 0;

    static constexpr const char *memberNameKey = "mberNm";
    static constexpr const char *contactKey = "contact";
    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";

    JsonValue encode() const;
};

} // namespace kx
