#pragma once

#include <QString>

namespace kx::design {

/// Looks user-visible texts up by key in the application's string table
/// (resources/strings/ko.json, built into the program). The interface has one language,
/// Korean, whatever the system's locale: a partly translated table would mix languages
/// on one screen.
class Localization {
public:
    /// The text for `key`, or the key itself when the table has no text for it.
    static QString localized(const QString &key);
    /// The same lookup; the comment only documents the key for translators.
    static QString localized(const QString &key, const QString &comment);

    /// The language whose table the lookups use: always "ko".
    static QString tableLanguage();

    /// Where the tables live inside the program's resources.
    static constexpr const char *tablesLocation = ":/keldrix/strings";
    static constexpr const char *defaultLanguage = "ko";
};

} // namespace kx::design
