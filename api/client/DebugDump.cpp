/*
 * Produces the masked text lines of the client's debug dumps. A body is parsed into a JSON tree
 * and walked recursively. Any member whose key isSensitiveKey accepts is replaced by the mask at
 * any depth, and the tree is then written back out. A body that fails to parse is left out rather
 * than printed raw. Header lines mask token fields by name, ignoring letter case.
 */
#include "api/client/DebugDump.h"

#include "api/base/WireHeaders.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

#include <cstdio>

namespace kx {

namespace {

void maskSecrets(JsonValue &value)
{
    if (value.isArray()) {
        for (auto &item : value.items())
            maskSecrets(item);
    } else if (value.isObject()) {
        for (auto &[key, member] : value.members()) {
            // A matched member is replaced whole, so an object under a key such as "profile" is
            // not descended into.
            if (DebugDump::isSensitiveKey(key))
                member = JsonValue(DebugDump::mask);
            else
                maskSecrets(member);
        }
    }
}

std::optional<JsonValue> maskedTree(const QByteArray &bytes)
{
    try {
        JsonValue tree = JsonReader::parse(bytes);
        maskSecrets(tree);
        return tree;
    } catch (const JsonParseError &) {
        return std::nullopt; // not JSON: the dump leaves the body out
    }
}

} // namespace

DebugDump::Sink DebugDump::standardOutput()
{
    return [](const QString &line) {
        // Flushing after every line makes each dump line reach standard output as soon as it is
        // written.
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
}

bool DebugDump::isTokenHeader(const QString &name)
{
    return name.compare(QLatin1String(wire::authorization), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String(wire::refreshToken), Qt::CaseInsensitive) == 0;
}

bool DebugDump::isSensitiveKey(std::string_view key)
{
    // Matching is by substring on a lower-cased copy, so "accessToken", "refresh_token" and
    // "certificate" all match a listed word.
    std::string lower(key);
    for (auto &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char *const words[]
        = { "password", "passwd", "token", "credential", "cert", "secret", "profile", "authorization", "qova-rt" };
    for (const char *word : words) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    // Short wire keys of passwords: "apw", "mberPw", "newPwd".
    auto endsWith = [&](std::string_view suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // Only a trailing "pw" or "pwd" counts, so "mberPw" and "newPwd" are masked while a key with
    // "pw" elsewhere is not.
    return endsWith("pw") || endsWith("pwd");
}

QString DebugDump::headerLine(const QList<std::pair<QString, QString>> &fields)
{
    QString line = QStringLiteral("[");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += QStringLiteral(", ");
        line += fields[i].first + QStringLiteral(": ")
            + (isTokenHeader(fields[i].first) ? QString::fromLatin1(mask) : fields[i].second);
    }
    return line + QStringLiteral("]");
}

QString DebugDump::requestBodyLine(const std::optional<QByteArray> &body)
{
    // An absent or empty body gives an empty line without any parse attempt.
    if (!body || body->isEmpty())
        return {};
    auto tree = maskedTree(*body);
    return tree ? QString::fromStdString(JsonWriter::toString(*tree)) : QString();
}

std::optional<QString> DebugDump::responseBodyLine(const QByteArray &body)
{
    auto tree = maskedTree(body);
    // A JSON scalar, such as a bare number or string, yields nothing, so no body line is printed
    // for it.
    if (!tree || !(tree->isObject() || tree->isArray()))
        return std::nullopt;
    return QString::fromStdString(JsonWriter::toString(*tree, JsonWriter::Style::indented));
}

} // namespace kx
