#include "api/client/ResponseHeaders.h"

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

} // namespace kx
