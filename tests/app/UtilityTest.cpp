// Tables of the version comparison, the validators and the small helpers.
#include "app/utility/Utility.h"

#include "app/update/Appcast.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "app/utility/AppNotification.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

using namespace kx;

namespace {

// One row: the current and latest version strings, and whether an update is needed.
struct VersionCase {
    const char *current;
    const char *latest;
    bool needUpdate;
};

// Versions split at dots into integer parts. A part that is not a whole number fitting in 64 bits
// is dropped, missing parts count as zero, and an empty side never asks for an update.
TEST(VersionComparisonTest, ComparesIntegerPartsWithMissingPartsAsZero)
{
    const VersionCase cases[] = {
        { "1.2.3", "1.2.4", true },
        { "1.2.4", "1.2.3", false },
        { "1.10", "1.9", false },
        { "1.2.0", "1.10", true },
        { "1.2", "1.2.1", true }, // a missing part counts as 0
        { "1.2.1", "1.2", false },
        { "1.2.0", "1.2", false },
        { "1.2", "1.2", false },
        { "", "1.0", false },
        { "1.0", "", false },
        { "1.2a.3", "1.3", false }, // "2a" is dropped: both read 1, 3
        { "1..2", "1.3", true },
        { ".1.", "1", false },
        { "99999999999999999999.1", "2", true }, // too large for 64 bits: dropped, reads 1
        { "abc", "1", false },
        { "2", "10", true },
    };
    // Constructed without a session; the comparison needs no network.
    UpdateRepositoryImpl repository;
    for (const auto &c : cases) {
        EXPECT_EQ(
            repository.checkNeedUpdate(QString::fromLatin1(c.current), QString::fromLatin1(c.latest)), c.needUpdate)
            << c.current << " vs " << c.latest;
    }
}

// One row: the format kind, the text and whether it must be accepted.
struct RegexCase {
    RegexType::Kind kind;
    const char *text;
    bool valid;
};

// Each kind's pattern must match the whole text. A raw pattern string is treated the same way, and
// a pattern that does not compile matches nothing.
TEST(ValidatorTest, EachFormatMatchesTheWholeText)
{
    using K = RegexType::Kind;
    // Each kind has at least one accepted row and rejected rows for case, length, symbols or
    // layout.
    const RegexCase cases[] = {
        { K::userID, "abc123", true },
        { K::userID, "abcdef", false },
        { K::userID, "Abc123", false },
        { K::userID, "abc1234567890123456789", false },
        { K::userID, "abc12", false },
        { K::userPassword, "abcd123!", true },
        { K::userPassword, "abcd1234", false },
        { K::userPassword, "abcd12345!@#$", false },
        { K::userPassword, "abcd123*", false },
        { K::name, "홍길", true },
        { K::name, "Hong Gil", false },
        { K::name, "Hong1", false },
        { K::name, "가", false },
        { K::email, "a.b@example.com", true },
        { K::email, "a@b.c", false },
        { K::phone, "01012345678", true },
        { K::phone, "0111234567", true },
        { K::phone, "010-1234-5678", false },
        { K::phone, "02012345678", false },
        { K::subID, "ab12", true },
        { K::subID, "AB12", false },
        { K::subID, "abc", false },
        { K::subIDPassword, "!@#$", true },
        { K::subIDPassword, "ab*d", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isValidRegex(RegexType(c.kind), QString::fromUtf8(c.text)), c.valid) << c.text;

    // A custom pattern wrapped in RegexType and the plain-string overload both demand a full
    // match.
    EXPECT_TRUE(isValidRegex(RegexType::pattern(QStringLiteral("[0-9]+")), QStringLiteral("123")));
    EXPECT_FALSE(isValidRegex(QStringLiteral("[0-9]+"), QStringLiteral("123a")));
    EXPECT_FALSE(isValidRegex(QStringLiteral("(unclosed"), QStringLiteral("(unclosed")));
}

// Upper-case letters are accepted, while text around the address or a missing dot in the domain is
// refused.
TEST(ValidatorTest, EmailIgnoresLetterCaseAndRefusesSurroundingText)
{
    const std::pair<const char *, bool> cases[] = {
        { "USER@EXAMPLE.COM", true },
        { "user@example.co", true },
        { "mail: user@example.com", false },
        { "user@example.com and more", false },
        { "user@example", false },
        { "", false },
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isValidEmailRegex(QString::fromLatin1(text)), valid) << text;
}

// After spaces and dashes are set aside, eleven digits group as 3-4-4 and ten as 3-3-4. Any other
// digit count comes back unchanged, and empty stays empty.
TEST(HelperTest, PhoneNumbersAreGroupedByTheirDigitCount)
{
    const std::pair<const char *, const char *> cases[] = {
        { "01012345678", "010-1234-5678" },
        { "010 1234 5678", "010-1234-5678" },
        { "0111234567", "011-123-4567" },
        { "011-123-4567", "011-123-4567" },
        { "012-345-678", "012-345-678" },
        { "0101234 56789", "0101234 56789" },
        { "", "" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(formattedPhoneNumber(QString::fromLatin1(input)), QString::fromLatin1(expected)) << input;
}

// The first character is lower-cased, and an empty string has none.
TEST(HelperTest, KeyEquivalentIsTheLowerCasedFirstCharacter)
{
    EXPECT_EQ(keyEquivalent(QStringLiteral("K")), QChar(u'k'));
    EXPECT_EQ(keyEquivalent(QStringLiteral("Delete")), QChar(u'd'));
    EXPECT_EQ(keyEquivalent(QStringLiteral("1")), QChar(u'1'));
    EXPECT_FALSE(keyEquivalent(QString()));
}

// Order IDs are 18 digits, and order UUIDs are 14 digits followed by an upper-case UUID; fifty
// draws of each are checked. hexStrings gives each byte as two lower-case hex digits.
TEST(HelperTest, OrderIdentifiersHaveTheirShape)
{
    static const QRegularExpression orderID(QStringLiteral("^\\d{18}$"));
    static const QRegularExpression orderUUID(QStringLiteral("^\\d{14}[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$"));
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(orderID.match(makeOrderID()).hasMatch());
        EXPECT_TRUE(orderUUID.match(makeOrderUUID()).hasMatch());
    }
    EXPECT_EQ(hexStrings(QByteArray::fromHex("00a1ff0b")), QStringList({ "00", "a1", "ff", "0b" }));
}

// openURL hands only https URLs with a host to the opener. A page the opener fails to open posts a
// page-open-fail popup, while a refused URL is neither handed over nor told.
TEST(HelperTest, OnlyHttpsPagesAreOpenedAndAPageThatCannotOpenIsTold)
{
    QList<QUrl> opened;
    bool browser = true;
    setURLOpener([&](const QUrl &url) {
        opened << url;
        return browser;
    });
    QObject context;
    std::vector<PopupType::Kind> told;
    NotificationCenter::shared().observe(AppNotification::pushNotice, &context,
        [&](const Notification &notification) { told.push_back(AppNotification::popup(notification).kind()); });
    struct Case {
        const char *text;
        bool browser; // the desktop can start one
        bool handedOver;
        bool opens;
    };
    const Case cases[] = {
        { .text = "https://www.example.com/pay?x=1", .browser = true, .handedOver = true, .opens = true },
        { .text = "https://www.example.com/pay?x=1", .browser = false, .handedOver = true, .opens = false },
        { .text = "http://www.example.com/", .browser = true, .handedOver = false, .opens = false },
        { .text = "file:///etc/passwd", .browser = true, .handedOver = false, .opens = false },
        { .text = "javascript:alert(1)", .browser = true, .handedOver = false, .opens = false },
        { .text = "not a url", .browser = true, .handedOver = false, .opens = false },
        { .text = "https://", .browser = true, .handedOver = false, .opens = false },
        { .text = "", .browser = true, .handedOver = false, .opens = false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        told.clear();
        // Decides whether the opener reports success for this row.
        browser = c.browser;
        EXPECT_EQ(openURL(QString::fromLatin1(c.text)), c.opens);
        EXPECT_EQ(opened.size(), c.handedOver ? 1 : 0);
        // Only a page that should have opened and did not is worth a word to the user.
        const bool tell = c.handedOver && !c.opens;
        EXPECT_EQ(told, tell ? std::vector { PopupType::Kind::pageOpenFail } : std::vector<PopupType::Kind> {});
    }
    // Restores a refusing opener, so later tests cannot open pages through this one.
    setURLOpener([](const QUrl &) { return false; });
}

// The version comes from the shortVersionString element or the enclosure's attribute, and an http
// link leaves the page empty. Broken XML throws, and an empty list has no newest item.
TEST(AppcastTest, PicksTheNewestItemAndOnlyItsHttpsPage)
{
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <item><title>1.10</title><sparkle:shortVersionString>1.10</sparkle:shortVersionString>
   <link>https://example.com/releases/1.10</link>
   <enclosure url="https://example.com/KELDRIX-1.10.zip" sparkle:version="110"/></item>
  <item><title>1.9</title><link>https://example.com/releases/1.9</link>
   <enclosure url="https://example.com/KELDRIX-1.9.zip" sparkle:shortVersionString="1.9"/></item>
  <item><title>plain</title><sparkle:version>1.2</sparkle:version><link>http://example.com/plain</link></item>
 </channel>
</rss>)";
    const auto items = parseAppcast(feed);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].version, QStringLiteral("1.9"));
    EXPECT_FALSE(items[2].page);
    const auto newest = newestItem(items);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("1.10"));
    EXPECT_EQ(newest->page, QUrl(QStringLiteral("https://example.com/releases/1.10")));
    EXPECT_THROW(parseAppcast("<rss><channel><item>"), std::runtime_error);
    EXPECT_FALSE(newestItem({}));
}

} // namespace
