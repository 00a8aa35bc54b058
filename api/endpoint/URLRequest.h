#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

namespace kx {

/// One HTTP request as the client sends it: built by an endpoint, sent by URLSession.
struct URLRequest {
    QUrl url;
    QByteArray httpMethod = "GET";
    /// Header fields in the order they were set; names are matched without regard to case.
    QList<std::pair<QString, QString>> headerFields;
    std::optional<QByteArray> httpBody;
    std::chrono::milliseconds timeoutInterval { 60'000 };

    /// Sets a header field, replacing any field of the same name in any letter case.
    void setValue(const QString &value, const QString &field);
    std::optional<QString> value(const QString &field) const;
};

} // namespace kx
