// Which base URLs a listed web API admits: every spelling of the same https
// origin and path, and nothing that only looks like it.

#include "platform/tunneld/WebAPIPolicy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::tunneld;

namespace {

// Each test gets a fresh temporary directory in m_dir, removed with the fixture, so policy files
// never carry over from one test to the next.
class WebAPIPolicyTest : public ::testing::Test {
protected:
    /// A policy whose file lists `baseURL` alone.
    WebAPIPolicy listing(const QString &baseURL)
    {
        // Every call writes the same file name, and Truncate replaces the previous case's listing
        // instead of appending to it.
        QFile file(m_dir.filePath(QStringLiteral("web-api.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // File shape: an object whose webAPIs array holds one entry with a baseURL string.
        const QJsonArray entries { QJsonObject { { QStringLiteral("baseURL"), baseURL } } };
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("webAPIs"), entries } }).toJson());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // An empty built-in URL, so whether a case is admitted turns only on the single listed
        // entry.
        return WebAPIPolicy(file.fileName(), QString());
    }

    QTemporaryDir m_dir;
};

TEST_F(WebAPIPolicyTest, AnEntryAdmitsEverySpellingOfItsOriginAndNoOther)
{
    struct Case {
        const char *name;
        QString listed;
        QString asked;
        // Defaults to false so the denied cases can leave it out.
        bool allowed = false;
    };
    // Worked pairs: an explicit :443 equals no port for https. 2001:0DB8:0:0:0:0:0:1 is the long
    // form of 2001:db8::1. A port written inside the brackets makes a different address. A
    // percent-encoded dot or letter is refused even though it decodes to the listed name.
    const Case cases[] = {
        { .name = "same text", .listed = "https://adm.lab.test", .asked = "https://adm.lab.test", .allowed = true },
        { .name = "upper case host",
            .listed = "https://adm.lab.test",
            .asked = "https://ADM.Lab.TEST/",
            .allowed = true },
        { .name = "default port written out",
            .listed = "https://adm.lab.test",
            .asked = "https://adm.lab.test:443",
            .allowed = true },
        { .name = "another port", .listed = "https://adm.lab.test", .asked = "https://adm.lab.test:8443" },
        { .name = "listed with its port",
            .listed = "https://adm.lab.test:8443/",
            .asked = "https://adm.lab.test:8443",
            .allowed = true },
        { .name = "trailing dot asked",
            .listed = "https://adm.lab.test",
            .asked = "https://adm.lab.test.",
            .allowed = true },
        { .name = "trailing dot listed",
            .listed = "https://adm.lab.test.:8443",
            .asked = "https://adm.lab.test:8443",
            .allowed = true },
        { .name = "user info", .listed = "https://adm.lab.test", .asked = "https://user@adm.lab.test" },
        { .name = "user info in the entry", .listed = "https://user:pw@adm.lab.test", .asked = "https://adm.lab.test" },
        { .name = "IPv6 literal",
            .listed = "https://[2001:db8::1]",
            .asked = "https://[2001:db8::1]",
            .allowed = true },
        { .name = "IPv6 literal spelt out",
            .listed = "https://[2001:db8::1]:8443",
            .asked = "https://[2001:0DB8:0:0:0:0:0:1]:8443/",
            .allowed = true },
        { .name = "IPv6 literal, port not part of the address",
            .listed = "https://[2001:db8::1]:8443",
            .asked = "https://[2001:db8::1:8443]" },
        { .name = "IPv6 literal, default port",
            .listed = "https://[2001:db8::1]",
            .asked = "https://[2001:db8::1]:443",
            .allowed = true },
        { .name = "international name and its ASCII form",
            .listed = "https://xn--bcher-kva.test",
            .asked = QStringLiteral("https://b\u00fccher.test"),
            .allowed = true },
        { .name = "international name listed",
            .listed = QStringLiteral("https://B\u00dcCHER.test"),
            .asked = "https://xn--bcher-kva.test",
            .allowed = true },
        { .name = "percent-encoded host", .listed = "https://adm.lab.test", .asked = "https://adm%2Elab.test" },
        { .name = "percent-encoded letter", .listed = "https://adm.lab.test", .asked = "https://%61dm.lab.test" },
        { .name = "same path", .listed = "https://lab.test/api/", .asked = "https://lab.test/api", .allowed = true },
        { .name = "another path", .listed = "https://lab.test/api", .asked = "https://lab.test/other" },
        { .name = "plain http", .listed = "https://adm.lab.test", .asked = "http://adm.lab.test" },
        { .name = "query", .listed = "https://adm.lab.test", .asked = "https://adm.lab.test/?x=1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new policy per case, built from a file that holds only this case's entry.
        const auto policy = listing(c.listed);
        QString why;
        // find fills why with its reason, which is printed only when the expectation fails.
        const auto entry = policy.find(c.asked, &why);
        EXPECT_EQ(entry.has_value(), c.allowed) << why.toStdString();
    }
}

TEST_F(WebAPIPolicyTest, WithoutAFileTheBuiltInWebAPIIsTheOneAllowed)
{
    // The file is never written, so the policy falls back to the URL given as its second argument.
    const WebAPIPolicy policy(m_dir.filePath(QStringLiteral("missing.json")), QStringLiteral("https://[2001:db8::7]/"));
    // Upper-case hex digits and the written-out default port still match the built-in literal.
    EXPECT_TRUE(policy.find(QStringLiteral("https://[2001:DB8::7]:443")).has_value());
    // An address one hex digit apart is a different address and is refused.
    EXPECT_FALSE(policy.find(QStringLiteral("https://[2001:db8::8]")).has_value());
}

} // namespace
