#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

namespace kx {

/// The header fields of an answer, names in the letter case the answer used.
/// Look-ups ignore letter case (HTTP/2 lower-cases every name); an exact
/// spelling is preferred when several fields differ only in case.
class ResponseHeaders {
public:
    using Field = std::pair<QString, QString>;

    ResponseHeaders() = default;
    explicit ResponseHeaders(QList<Field> fields)
        : m_fields(std::move(fields))
    { }

    const QList<Field> &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    /// The value of `name`: an exactly spelt field first, else one in any letter case.
    std::optional<QString> value(const QString &name) const;
    /// The first spelling, in the order given, that is present exactly; else any
    /// field matching one of them without regard to case.
    std::optional<QString> firstValue(std::initializer_list<QString> spellings) const;
    /// A token's header, chosen as firstValue() does, that must carry one value. The
    /// transport joins repeated fields with ", "; a field given twice with different
    /// values raises APIClientError::decoding rather than yielding a joined token.
    std::optional<QString> singleValue(std::initializer_list<QString> spellings) const;

private:
    QList<Field> m_fields;
};

} // namespace kx
