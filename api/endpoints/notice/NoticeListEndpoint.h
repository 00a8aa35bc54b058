#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/envelope/SearchModel.h"

namespace kx {

/// Reads one page of notices for a search.
struct NoticeListEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/noti";

    NoticeListEndpoint(QUrl baseURL, const SearchModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.queryItem = queryOf(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
    /// One item per search field that is present, in the order the service expects
    /// (not the record's order); the list is set even when it is empty.
    static QList<QueryItem> queryOf(const SearchModel &data)
    {
        QList<QueryItem> items;
        auto add = [&items](const char *name, const std::optional<QString> &value) {
            if (value)
                items.append({ QString::fromLatin1(name), *value });
        };
        auto number = [](const std::optional<qint64> &value) {
            return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
        };
        add("startDate", data.startDate);
        add("endDate", data.endDate);
        add("target", data.target);
        add("keyword", data.keyword);
        add("sort", data.sort);
        add("size", number(data.size));
        add("page", number(data.page));
        return items;
    }
};

} // namespace kx
