#pragma once

#include <QString>

namespace kx::design {

/// Looks user-visible texts up by key in the application's string tables, one table
/// per language (resources/strings/<language>.json, built into the program). The table
/// is chosen from the user's languages; Korean, the interface's own language, when
/// none of them has a table.
class Localization {
public:
    /// The text for `key`, or the key itself when the table has no text for it.
    static QString localized(const QString &key);
    /// The same lookup; the comment only documents the key for translators.
    static QString localized(const QString &key, const QString &comment);

    /// The language whose table the lookups use ("ko", "en", ...).
    static QString tableLanguage();

    /// Where the tables live inside the program's resources.
    static constexpr const char *tablesLocation = ":/keldrix/strings";
    static constexpr const char *defaultLanguage = "ko";
};

} // namespace kx::design
