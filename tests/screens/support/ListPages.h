#pragma once

// Paged answers of the fake web API for the list screens: services and notices as the
// service sends them.

#include "api/json/JsonValue.h"
#include "api/json/JsonWriter.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "api/models/notice/NoticeModel.h"
#include "api/models/service/ServiceModel.h"

#include <QByteArray>
#include <QList>

namespace kxtest {

/// An item as the service sends it.
template <typename T> kx::JsonValue wireValue(const T &item)
{
    return item.encode();
}
/// The service sends the end of a service as "Y" or "N".
template <> inline kx::JsonValue wireValue(const kx::ServiceModel &item)
{
    kx::JsonValue value = item.encode();
    value.insert("serviceEndedYn", item.isEndService ? "Y" : "N");
    return value;
}

template <typename T> QByteArray pageBody(const QList<T> &items, qint64 totalElements, qint64 totalPages)
{
    kx::JsonValue data = kx::JsonValue::array();
    for (const auto &item : items)
        data.append(wireValue(item));
    kx::JsonValue pagination = kx::JsonValue::object();
    pagination.insert("totalElements", totalElements);
    pagination.insert("totalPages", totalPages);
    kx::JsonValue body = kx::JsonValue::object();
    body.insert("status", true);
    body.insert("data", data);
    body.insert("pagination", pagination);
    return kx::JsonWriter::write(body);
}

/// A service numbered `no` with the sub-ID "S<no>": static, paid once, active unless `ended`.
inline kx::ServiceModel serviceNo(qint64 no, bool ended = false, const QString &ip = QStringLiteral("203.0.113.1"))
{
    return kx::ServiceModel(no, QStringLiteral("S%1").arg(no), QStringLiteral("static"), ip,
        QStringLiteral("2099-01-01 00:00:00"), QStringLiteral("normal"), kx::ServiceConnectType::disconnected, ended,
        QStringLiteral("2024-01-01 00:00:00"), false);
}

inline QList<kx::ServiceModel> servicesFrom(qint64 first, qint64 count)
{
    QList<kx::ServiceModel> out;
    for (qint64 no = first; no < first + count; ++no)
        out << serviceNo(no);
    return out;
}

inline kx::NoticeModel noticeNo(qint64 no, const QString &registDate = QStringLiteral("2024-01-01 00:00:00"))
{
    return kx::NoticeModel(no, QStringLiteral("공지 %1").arg(no), QStringLiteral("admin"), 0, registDate);
}

inline QList<kx::NoticeModel> noticesFrom(qint64 first, qint64 count)
{
    QList<kx::NoticeModel> out;
    for (qint64 no = first; no < first + count; ++no)
        out << noticeNo(no);
    return out;
}

/// The detail answer's envelope around one notice.
inline QByteArray noticeDetailBody(const QString &title, const QString &registDate, const QString &content)
{
    kx::NoticeDetailModel notice;
    notice.title = title;
    notice.registDate = registDate;
    notice.content = content;
    kx::JsonValue body = kx::JsonValue::object();
    body.insert("status", true);
    body.insert("data", notice.encode());
    return kx::JsonWriter::write(body);
}

} // namespace kxtest
