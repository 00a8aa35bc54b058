/*
 * Tests SecretServiceKeychain against a running Secret Service over D-Bus. The cases cover how
 * items are added, found and removed by their attributes, that values come back byte for byte, and
 * how persistent references resolve. They also check that an item stored under another libsecret
 * schema stays out of reach. The fixture skips every test when no session bus address is set. It
 * clears both item classes before each test, so no test sees another's items. The password() and
 * certificate() helpers build attribute sets, and valueOf() checks that a find succeeds before
 * returning the value.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

using namespace kx::keychain;

namespace {

// Leaves account and access group unset unless they are given; an unset field takes no part in a
// query, as the "service alone" case below shows.
KeychainAttributes password(const char *service, std::optional<QString> account = std::nullopt,
                            std::optional<QString> group = std::nullopt)
{
    KeychainAttributes a;
    a.itemClass = KeychainItemClass::GenericPassword;
    a.service = QString::fromUtf8(service);
    a.account = account;
    a.accessGroup = group;
    return a;
}

// Builds a certificate's attributes: label and fingerprint, with no service or account.
KeychainAttributes certificate(const char *label, const char *fingerprint)
{
    KeychainAttributes a;
    a.itemClass = KeychainItemClass::Certificate;
    a.label = QString::fromUtf8(label);
    a.fingerprint = QString::fromUtf8(fingerprint);
    return a;
}

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty DBUS_SESSION_BUS_ADDRESS means there is no session bus to reach a Secret
        // Service through, so the test is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a Secret Service: run through tests/support/with-secret-service.sh";
        // Each test starts from an empty keyring of ours.
        KeychainAttributes any;
        // Only the class is set, so each remove matches every item of that class. Its status is
        // ignored because an already empty keyring answers ItemNotFound, as the last step of
        // DeleteThenAdd shows.
        for (auto cls : {KeychainItemClass::GenericPassword, KeychainItemClass::Certificate}) {
            any.itemClass = cls;
            keychain.remove(any);
        }
    }

    // Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros only work in functions
    // returning void. On a failed find the caller gets the default item's empty value.
    QByteArray valueOf(const KeychainAttributes &query)
    {
        KeychainItem item;
        EXPECT_EQ(keychain.find(query, &item), KeychainStatus::Success);
        return item.value;
    }

    // One keychain per test; SetUp clears it before each test body runs.
    SecretServiceKeychain keychain;
};

} // namespace

TEST_F(SecretServiceKeychainTest, QueriesMatchOnTheGivenAttributesOnly)
{
    // Seeds four items: a token that has an access group but no account, two passwords that differ
    // only in account, and a certificate whose label equals the first password's account.
    ASSERT_EQ(keychain.add(password("app.token", std::nullopt, QString("group.app")), "tok"), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(password("app", QString("sub-1")), "pw-1"), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(password("app", QString("sub-2")), "pw-2"), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(certificate("sub-1", "ab12"), "DER"), KeychainStatus::Success);

    struct Case {
        const char *name;
        KeychainAttributes query;
        KeychainStatus status;
        QByteArray value;
    };
    // Each case gives a query, the status it must return and, on Success only, the value the found
    // item must hold.
    const Case cases[] = {
        {"service and account", password("app", QString("sub-2")), KeychainStatus::Success, "pw-2"},
        {"service and access group", password("app.token", std::nullopt, QString("group.app")), KeychainStatus::Success, "tok"},
        {"service alone finds an item whatever its group", password("app.token"), KeychainStatus::Success, "tok"},
        {"wrong access group", password("app.token", std::nullopt, QString("group.other")), KeychainStatus::ItemNotFound, {}},
        {"unknown account", password("app", QString("sub-3")), KeychainStatus::ItemNotFound, {}},
        {"class keeps passwords and certificates apart", password("app.token", QString("sub-1")), KeychainStatus::ItemNotFound, {}},
        {"certificate by label", [] {
             // Only class and label are set: the fingerprint takes no part, so the "ab12"
             // certificate is found.
             KeychainAttributes a;
             a.itemClass = KeychainItemClass::Certificate;
             a.label = QString("sub-1");
             return a;
         }(), KeychainStatus::Success, "DER"},
        {"certificate by label and fingerprint", certificate("sub-1", "ab12"), KeychainStatus::Success, "DER"},
        {"certificate with another fingerprint", certificate("sub-1", "cd34"), KeychainStatus::ItemNotFound, {}},
    };
    for (const auto &c : cases) {
        // Names the failing case in GoogleTest's output, since all cases share one loop.
        SCOPED_TRACE(c.name);
        KeychainItem item;
        EXPECT_EQ(keychain.find(c.query, &item), c.status);
        // A failed find leaves item untouched, so its value is only compared on Success.
        if (c.status == KeychainStatus::Success) {
            EXPECT_EQ(item.value, c.value);
        }
    }
}

TEST_F(SecretServiceKeychainTest, DeleteThenAddLeavesOneItemWithTheNewValue)
{
    const auto attributes = password("app", QString("sub-1"));
    ASSERT_EQ(keychain.add(attributes, "old"), KeychainStatus::Success);
    // A second add with the same attributes is refused as a duplicate and does not overwrite the
    // item; the next line checks that "old" is still stored.
    EXPECT_EQ(keychain.add(attributes, "new"), KeychainStatus::DuplicateItem);
    EXPECT_EQ(valueOf(attributes), QByteArray("old"));

    // Deleting goes by the attributes, whatever value the item holds.
    EXPECT_EQ(keychain.remove(attributes), KeychainStatus::Success);
    EXPECT_EQ(keychain.add(attributes, "new"), KeychainStatus::Success);
    EXPECT_EQ(valueOf(attributes), QByteArray("new"));
    EXPECT_EQ(keychain.remove(attributes), KeychainStatus::Success);
    // Removing an item that is no longer there gives ItemNotFound, not Success.
    EXPECT_EQ(keychain.remove(attributes), KeychainStatus::ItemNotFound);
}

TEST_F(SecretServiceKeychainTest, ValuesRoundTripByteForByte)
{
    // Covers the empty value, bytes including NUL and 0xff, 32 bytes of 0x80 (not valid UTF-8 on
    // its own), and non-ASCII UTF-8 text.
    const QByteArray values[] = {QByteArray(), QByteArray("\x00\x01\xff\xfe", 4), QByteArray(32, '\x80'),
                                 QString::fromUtf8("비밀번호 pass").toUtf8()};
    int n = 0;
    for (const auto &value : values) {
        SCOPED_TRACE(n);
        // Each value gets its own account ("0", "1", ...), so the adds do not collide as
        // duplicates; n is incremented after SCOPED_TRACE has already shown it.
        const auto attributes = password("roundtrip", QString::number(n++));
        ASSERT_EQ(keychain.add(attributes, value), KeychainStatus::Success);
        EXPECT_EQ(valueOf(attributes), value);
    }
}

TEST_F(SecretServiceKeychainTest, PersistentReferenceFindsTheItemUntilItIsDeleted)
{
    const auto attributes = password("app", QString("sub-1"));
    QByteArray added;
    // The third argument receives the new item's persistent reference, which must not be empty.
    ASSERT_EQ(keychain.add(attributes, "secret", &added), KeychainStatus::Success);
    ASSERT_FALSE(added.isEmpty());

    KeychainItem found;
    ASSERT_EQ(keychain.find(attributes, &found), KeychainStatus::Success);
    EXPECT_EQ(found.persistentReference, added);
    // find returns the same reference and attributes that compare equal to the ones added.
    EXPECT_EQ(found.attributes, attributes);

    // Another instance (as another process would) resolves the same reference.
    SecretServiceKeychain other;
    KeychainItem viaReference;
    ASSERT_EQ(other.findByReference(added, &viaReference), KeychainStatus::Success);
    EXPECT_EQ(viaReference.value, QByteArray("secret"));
    EXPECT_EQ(viaReference.attributes, attributes);

    // Once the item is removed, its reference no longer resolves. An empty reference and text that
    // is not a reference also give ItemNotFound, not an error.
    ASSERT_EQ(keychain.remove(attributes), KeychainStatus::Success);
    EXPECT_EQ(other.findByReference(added, &viaReference), KeychainStatus::ItemNotFound);
    EXPECT_EQ(other.findByReference({}, &viaReference), KeychainStatus::ItemNotFound);
    EXPECT_EQ(other.findByReference("not a path", &viaReference), KeychainStatus::ItemNotFound);
}

TEST_F(SecretServiceKeychainTest, ItemsOfOtherApplicationsAreNeitherFoundNorReachable)
{
    // Another application's item with the same attribute names and values.
    static const SecretSchema foreign = {
        "org.example.Other", SECRET_SCHEMA_NONE,
        {{"class", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    GError *error = nullptr;
    // Stores the foreign item in the default collection with the label "other"; on failure,
    // libsecret's message is printed.
    ASSERT_TRUE(secret_password_store_sync(&foreign, SECRET_COLLECTION_DEFAULT, "other", "their-secret", nullptr,
                                           &error, "class", "genp", "service", "app", "account", "sub-1", nullptr))
        << (error ? error->message : "");
    gchar *path = nullptr;
    {
        // Searches with the foreign schema to learn the D-Bus object path of the item just stored.
        // The path is copied with g_strdup because the list and its proxies are released straight
        // after.
        GHashTable *attrs = secret_attributes_build(&foreign, "service", "app", nullptr);
        SecretService *svc = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
        GList *items = secret_service_search_sync(svc, &foreign, attrs, SECRET_SEARCH_ALL, nullptr, nullptr);
        ASSERT_NE(items, nullptr);
        path = g_strdup(g_dbus_proxy_get_object_path(G_DBUS_PROXY(items->data)));
        g_list_free_full(items, g_object_unref);
        g_hash_table_unref(attrs);
        g_object_unref(svc);
    }

    KeychainItem item;
    // The item is reachable in none of three ways: by matching attributes, by its object path used
    // as a reference, or by a remove that matches on service alone.
    EXPECT_EQ(keychain.find(password("app", QString("sub-1")), &item), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.findByReference(QByteArray(path), &item), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.remove(password("app")), KeychainStatus::ItemNotFound);
    // Reading the item back through its own schema shows the remove above left the foreign item
    // and its secret in place.
    gchar *still = secret_password_lookup_sync(&foreign, nullptr, nullptr, "service", "app", nullptr);
    EXPECT_STREQ(still, "their-secret");
    secret_password_free(still);
    g_free(path);
}
