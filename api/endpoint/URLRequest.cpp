/*
 * Keeps a request's header fields as an ordered list whose names are matched regardless of letter
 * case.
 */
#include "api/endpoint/URLRequest.h"

namespace kx {

void URLRequest::setValue(const QString &value, const QString &field)
{
    bool replaced = false;
    // The first match keeps its place but takes the new spelling, and later matches are erased:
    // [("accept","a"),("Accept","b")] with setValue("c","ACCEPT") becomes [("ACCEPT","c")].
    for (auto it = headerFields.begin(); it != headerFields.end();) {
        if (it->first.compare(field, Qt::CaseInsensitive) == 0) {
            if (replaced) {
                it = headerFields.erase(it);
                continue;
            }
            *it = { field, value };
            replaced = true;
        }
        ++it;
    }
    if (!replaced)
        headerFields.append({ field, value });
}

std::optional<QString> URLRequest::value(const QString &field) const
{
    // When several fields match, the first one's value is returned.
    for (const auto &[name, value] : headerFields) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace kx
