#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// The search of a find-IDs request; the endpoint sends it as query items.
struct IDsFindDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    IDsFindDataModel() = default;
    IDsFindDataModel(QString memberName, QString contact, qint64 page, qint64 size)
        : memberName(std::move(memberName))
        , contact(std::move(contact))
        , page(page)
        , size(size)
    { }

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
