/*
 * Looks up answer header fields in two passes. An exact spelling anywhere in the list beats a
 * case-insensitive match, and within a pass the caller's spellings are tried in order. singleValue
 * makes the same choice but collects every field of the winning spelling. It can then check that
 * repeated or comma-joined token headers agree.
 */
#include "api/client/ResponseHeaders.h"

#include "api/base/APIClientError.h"

#include <stdexcept>

namespace kx {

std::optional<QString> ResponseHeaders::value(const QString &name) const
{
    return firstValue({ name });
}

std::optional<QString> ResponseHeaders::firstValue(std::initializer_list<QString> spellings) const
{
    for (const QString &spelling : spellings) {
        for (const auto &[name, value] : m_fields) {
            if (name == spelling)
                return value;
        }
    }
    for (const QString &spelling : spellings) {
        for (const auto &[name, value] : m_fields) {
            if (name.compare(spelling, Qt::CaseInsensitive) == 0)
                return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> ResponseHeaders::singleValue(std::initializer_list<QString> spellings) const
{
    // The same choice of spelling as firstValue(), keeping every field of that spelling.
    QStringList values;
    for (Qt::CaseSensitivity sensitivity : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        for (const QString &spelling : spellings) {
            for (const auto &[name, value] : m_fields) {
                if (name.compare(spelling, sensitivity) == 0)
                    values.append(value);
            }
            // Stopping at the first spelling that matched keeps fields of a lower-priority
            // spelling out of the collected values.
            if (!values.isEmpty())
                break;
        }
        if (!values.isEmpty())
            break;
    }
    if (values.isEmpty())
        return std::nullopt;
    if (values.size() == 1 && !values.front().contains(u','))
        return values.front(); // as received, nothing trimmed
    // Example: "abc, abc" gives "abc" twice and yields "abc". "abc, def", or "abc," with its empty
    // part, gives two distinct parts and throws.
    QStringList distinct;
    for (const QString &value : values) {
        for (const QString &part : value.split(u','))
            if (!distinct.contains(part.trimmed()))
                distinct.append(part.trimmed());
    }
    if (distinct.size() != 1)
        throw APIClientError::decoding(std::make_exception_ptr(
            std::runtime_error("header " + spellings.begin()->toStdString() + " carries more than one value")));
    return distinct.front();
}

} // namespace kx
