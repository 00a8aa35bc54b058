#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace kx {

/// Text of the client's debug dumps, with every secret masked: the values of
/// token headers ("Authorization", "QOVA-RT", any letter case) and of every
/// JSON member, at any depth, whose key names a password, token, credential,
/// certificate, secret or profile.
class DebugDump {
public:
    using Sink = std::function<void(const QString &line)>;
    static constexpr const char *mask = "<masked>";

    /// Writes each line to standard output.
    static Sink standardOutput();

    static bool isTokenHeader(const QString &name);
    static bool isSensitiveKey(std::string_view key);

    /// "[Name: value, ...]" with token values masked.
    static QString headerLine(const QList<std::pair<QString, QString>> &fields);
    /// A request body as compact JSON with secrets masked; empty when there is
    /// no body or it is not JSON (a body that cannot be masked is not shown).
    static QString requestBodyLine(const std::optional<QByteArray> &body);
    /// A response body re-written as indented JSON with secrets masked; nothing
    /// unless the body is a JSON object or array.
    static std::optional<QString> responseBodyLine(const QByteArray &body);
};

} // namespace kx
