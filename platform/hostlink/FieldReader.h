#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kx::hostlink {

/// Reads the fields of one record of the host's protocol. A field of the wrong
/// type, or a required one that is absent, is refused as a bad request:
/// PlatformError(HostError::badRequest, "malformed <record> field <name>").
/// Null counts as absent for every field that may be absent.
class FieldReader {
public:
    FieldReader(const QJsonObject &object, QString record)
        : m_object(object)
        , m_record(std::move(record))
    { }

    /// A string that must be there.
    QString text(const QString &name) const;
    /// A string that may be absent or null (nothing then).
    std::optional<QString> optionalText(const QString &name) const;
    /// An object that may be absent or null (nothing then).
    std::optional<QJsonObject> optionalObject(const QString &name) const;
    /// An array that may be absent or null (empty then).
    QJsonArray array(const QString &name) const;
    /// A boolean; absent reads as false.
    bool flag(const QString &name) const;
    /// A number read as int; absent reads as 0.
    int integer(const QString &name) const;

    [[noreturn]] void refuse(const QString &name) const;

private:
    const QJsonObject &m_object;
    QString m_record;
};

} // namespace kx::hostlink
