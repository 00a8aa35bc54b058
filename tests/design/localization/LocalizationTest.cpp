/*
 * Tests that Localization reads the Korean table whatever default QLocale is set, and that each
 * JSON table in the tables folder carries every key the Korean table has. The first test sets the
 * process-wide default locale per case through a scope guard, so cases leave no locale behind. The
 * second test reads the tables straight from disk as JSON objects and compares their key lists.
 */
#include "design/localization/Localization.h"

#include "tests/design/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Sets the process-wide default locale for the life of one case and puts back the C locale on
// destruction, so a failing case cannot leave a French or Korean default for later tests.
struct LocaleScope {
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(LocalizationTest, LooksKeysUpInTheKoreanTableWhateverTheLocale)
{
    struct Case {
        QLocale locale;
        const char *language;
        const char *key;
        const char *expected;
    };
    const Case cases[] = {
        { QLocale(QLocale::Korean, QLocale::SouthKorea), "ko", "Tab_Setting", "설정" },
        // The common en_US locale must not turn some titles English while others stay Korean.
        { QLocale(QLocale::English, QLocale::UnitedStates), "ko", "Tab_Setting", "설정" },
        { QLocale(QLocale::French, QLocale::France), "ko", "Tab_Notice", "공지사항" },
        // A key without a text comes back unchanged.
        { QLocale(QLocale::Korean, QLocale::SouthKorea), "ko", "No_Such_Key", "No_Such_Key" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "ko", "", "" },
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(Localization::tableLanguage(), c.language) << c.locale.name().toStdString();
        EXPECT_EQ(Localization::localized(c.key), QString::fromUtf8(c.expected)) << c.key;
        // The comment argument must not change the lookup: the same text is expected with it and
        // without it.
        EXPECT_EQ(Localization::localized(c.key, "a comment"), QString::fromUtf8(c.expected)) << c.key;
    }
}

TEST(LocalizationTest, EveryTableHasATextForEveryKoreanKey)
{
    // A key missing from one language would show up as the raw key on screen.
    auto keys = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Only the top-level object's keys are compared. If the file cannot be opened or parsed,
        // the list comes back empty, and the failure shows up as missing-key errors besides the
        // expectation above.
        return QJsonDocument::fromJson(file.readAll()).object().keys();
    };
    const QString tables = QString::fromLatin1(Localization::tablesLocation);
    const QStringList korean = keys(tables + "/ko.json");
    // Guards against a vacuous pass, since an empty Korean key list would make the loop below
    // check nothing.
    EXPECT_FALSE(korean.isEmpty());
    // The listing includes ko.json itself, so the Korean table is also compared with itself.
    for (const QString &name : QDir(tables).entryList({ "*.json" })) {
        const QStringList other = keys(tables + "/" + name);
        for (const QString &key : korean)
            EXPECT_TRUE(other.contains(key)) << key.toStdString() << " missing from " << name.toStdString();
    }
}
