#include "app/update/UpdateRepository.h"

#include <QStringList>
#include <vector>

namespace kx {

namespace {

std::vector<qint64> versionParts(const QString &version)
{
    std::vector<qint64> parts;
    for (const QString &part : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        // A whole decimal integer with an optional sign, nothing around it, within 64 bits.
        const QStringView digits = part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-'))
            ? QStringView(part).mid(1)
            : QStringView(part);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            continue;
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (ok)
            parts.push_back(value);
    }
    return parts;
}

} // namespace

bool isVersionOlder(const QString &bundleVersion, const QString &forceVersion)
{
    const auto current = versionParts(bundleVersion);
    const auto latest = versionParts(forceVersion);
    if (current.empty() || latest.empty())
        return false;
    // Missing trailing parts count as 0, so 1.2 is older than 1.2.1 and equal to 1.2.0.
    const size_t length = std::max(current.size(), latest.size());
    for (size_t i = 0; i < length; ++i) {
        const qint64 a = i < current.size() ? current[i] : 0;
        const qint64 b = i < latest.size() ? latest[i] : 0;
        if (a != b)
            return a < b;
    }
    return false;
}

} // namespace kx
