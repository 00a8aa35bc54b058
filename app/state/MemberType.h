#pragma once

#include <QString>

namespace kx {

/// The kind of account logged in: a main account holds services and picks one from its list; a sub
/// account is one service, shown at once. `unknown` until the kind is read (and for a kind this
/// client does not know).
enum class MemberType { unknown, main, sub };

/// The kind as the web API sends it and the store keeps it ("main", "sub"); any other text is unknown.
inline MemberType memberTypeFromSpelling(const QString &spelling)
{
    if (spelling == QLatin1String("main"))
        return MemberType::main;
    if (spelling == QLatin1String("sub"))
        return MemberType::sub;
    return MemberType::unknown;
}

} // namespace kx
