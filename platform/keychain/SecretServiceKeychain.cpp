/*
 * Keeps keychain items in the Secret Service through libsecret's synchronous calls, so every
 * request blocks until the service answers. Each request opens the shared service object, turns
 * KeychainAttributes into a string attribute table under one schema, and searches or creates items
 * in the default collection. GLib resources are held by unique_ptr aliases and ItemList, so every
 * return path frees them. Statuses from GError are folded into KeychainStatus by statusOf, and
 * each public method first calls checkOffGuiThread.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include "platform/keychain/KeychainThreadCheck.h"

// libsecret pulls in GLib, whose headers use "signals" as an identifier.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kx::keychain {

const char *const SecretServiceKeychain::SchemaName = "net.ZORVENTIAL.KELDRIX.KeychainItem";

namespace {

constexpr const char *AttrClass = "class";
constexpr const char *AttrService = "service";
constexpr const char *AttrAccount = "account";
constexpr const char *AttrAccessGroup = "access-group";
constexpr const char *AttrLabel = "label";
constexpr const char *AttrFingerprint = "fingerprint";

constexpr const char *ClassPassword = "genp";
constexpr const char *ClassCertificate = "cert";

// Built once in a function-local static so the returned pointer stays valid for every later call.
// The attribute list ends at the entry with a null name, and SECRET_SCHEMA_NONE makes searches
// match the schema name as well as the attributes.
const SecretSchema *schema()
{
    static const SecretSchema s = {
        SecretServiceKeychain::SchemaName,
        SECRET_SCHEMA_NONE,
        {
            { AttrClass, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { AttrService, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { AttrAccount, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { AttrAccessGroup, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { AttrLabel, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { AttrFingerprint, SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SecretSchemaAttributeType(0) },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

struct GErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct GObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashUnref {
    void operator()(GHashTable *t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue *v) const { secret_value_unref(v); }
};
using Error = std::unique_ptr<GError, GErrorFree>;
using Hash = std::unique_ptr<GHashTable, HashUnref>;
using Value = std::unique_ptr<SecretValue, ValueUnref>;
template <typename T> using Object = std::unique_ptr<T, GObjectUnref>;

// Owns the items of a search result.
struct ItemList {
    GList *list = nullptr;
    ~ItemList() { g_list_free_full(list, g_object_unref); }
    std::vector<SecretItem *> items() const
    {
        std::vector<SecretItem *> out;
        for (GList *l = list; l; l = l->next)
            out.push_back(static_cast<SecretItem *>(l->data));
        return out;
    }
};

using AttributeMap = std::map<std::string, std::string>;

// The class attribute is always set, and any item class other than Certificate is stored as the
// password class. Other fields are stored only when present: service "a" with no account gives
// {class, service} and no account key.
AttributeMap toMap(const KeychainAttributes &a)
{
    AttributeMap m;
    m[AttrClass] = a.itemClass == KeychainItemClass::Certificate ? ClassCertificate : ClassPassword;
    auto put = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            m[key] = value->toStdString();
    };
    put(AttrService, a.service);
    put(AttrAccount, a.account);
    put(AttrAccessGroup, a.accessGroup);
    put(AttrLabel, a.label);
    put(AttrFingerprint, a.fingerprint);
    return m;
}

// Keys and values are copied with g_strdup, and the table frees them with g_free when its last
// reference goes.
Hash toHash(const AttributeMap &m)
{
    Hash hash(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto &[key, value] : m)
        g_hash_table_insert(hash.get(), g_strdup(key.c_str()), g_strdup(value.c_str()));
    return hash;
}

// A null attribute table gives an empty map, which never equals the map of a real query.
AttributeMap itemAttributes(SecretItem *item)
{
    AttributeMap m;
    Hash hash(secret_item_get_attributes(item));
    if (!hash)
        return m;
    GHashTableIter iter;
    gpointer key;
    gpointer value;
    g_hash_table_iter_init(&iter, hash.get());
    while (g_hash_table_iter_next(&iter, &key, &value)) {
        const std::string k = static_cast<const char *>(key);
        // libsecret adds the schema name itself; it is not one of our attributes.
        if (k != "xdg:schema")
            m[k] = static_cast<const char *>(value);
    }
    return m;
}

// A missing or unknown class attribute reads back as GenericPassword. Absent keys stay nullopt
// rather than becoming empty strings.
KeychainAttributes fromMap(const AttributeMap &m)
{
    KeychainAttributes a;
    auto get = [&](const char *key) -> std::optional<QString> {
        auto it = m.find(key);
        if (it == m.end())
            return std::nullopt;
        return QString::fromStdString(it->second);
    };
    a.itemClass = get(AttrClass) == QString(ClassCertificate) ? KeychainItemClass::Certificate
                                                              : KeychainItemClass::GenericPassword;
    a.service = get(AttrService);
    a.account = get(AttrAccount);
    a.accessGroup = get(AttrAccessGroup);
    a.label = get(AttrLabel);
    a.fingerprint = get(AttrFingerprint);
    return a;
}

// Without a GError there is nothing to classify, so a null error is reported as Failed. D-Bus and
// I/O errors count as the service being unreachable.
KeychainStatus statusOf(const GError *error)
{
    if (!error)
        return KeychainStatus::Failed;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return KeychainStatus::ServiceUnavailable;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return KeychainStatus::Locked;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return KeychainStatus::ItemNotFound;
    return KeychainStatus::Failed;
}

// Writes status only on failure, so callers start from Success. The GError is taken into Error
// only to be freed.
SecretService *service(KeychainStatus *status)
{
    GError *raw = nullptr;
    // libsecret keeps one service object per process; this returns a new reference to it.
    SecretService *s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    Error error(raw);
    if (!s)
        *status = KeychainStatus::ServiceUnavailable;
    return s;
}

// SECRET_SEARCH_ALL returns every match rather than the first, and SECRET_SEARCH_UNLOCK asks the
// service to unlock locked matches. Secrets are fetched with the items only when loadSecrets is
// set.
KeychainStatus search(const AttributeMap &query, bool loadSecrets, ItemList *out)
{
    KeychainStatus status = KeychainStatus::Success;
    Object<SecretService> svc(service(&status));
    if (!svc)
        return status;
    Hash attributes = toHash(query);
    int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
    if (loadSecrets)
        flags |= SECRET_SEARCH_LOAD_SECRETS;
    GError *raw = nullptr;
    out->list
        = secret_service_search_sync(svc.get(), schema(), attributes.get(), SecretSearchFlags(flags), nullptr, &raw);
    Error error(raw);
    if (error)
        return statusOf(error.get());
    return KeychainStatus::Success;
}

QByteArray referenceOf(SecretItem *item)
{
    return QByteArray(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)));
}

// A secret may be absent when the search did not load it or the item was locked, so it is loaded
// here. If it is still absent after a successful load, the item counts as locked. With out null
// this only proves the secret can be read.
KeychainStatus readItem(SecretItem *item, KeychainItem *out)
{
    Value value(secret_item_get_secret(item));
    if (!value) {
        GError *raw = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &raw)) {
            Error error(raw);
            return statusOf(error.get());
        }
        value.reset(secret_item_get_secret(item));
        if (!value)
            return KeychainStatus::Locked;
    }
    if (out) {
        gsize length = 0;
        const gchar *data = secret_value_get(value.get(), &length);
        out->value = QByteArray(data, qsizetype(length));
        out->attributes = fromMap(itemAttributes(item));
        out->persistentReference = referenceOf(item);
    }
    return KeychainStatus::Success;
}

// Appends service, account and label, in that order, after a fixed prefix, skipping absent or
// empty parts. For example, service "vpn", empty account and label "home" give the prefix followed
// by " vpn home".
QString displayLabel(const KeychainAttributes &a)
{
    QString text = QStringLiteral("KELDRIX");
    for (const auto &part : { a.service, a.account, a.label }) {
        if (part && !part->isEmpty())
            text += QLatin1Char(' ') + *part;
    }
    return text;
}

KeychainStatus createItem(const KeychainAttributes &attributes, const QByteArray &value, SecretItemCreateFlags flags,
    QByteArray *persistentReference)
{
    KeychainStatus status = KeychainStatus::Success;
    Object<SecretService> svc(service(&status));
    if (!svc)
        return status;
    GError *raw = nullptr;
    Object<SecretCollection> collection(
        secret_collection_for_alias_sync(svc.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    Error error(raw);
    if (!collection)
        return error ? statusOf(error.get()) : KeychainStatus::ServiceUnavailable;
    // The result of the unlock call is ignored. The collection's locked state is read again
    // instead, and a refused or dismissed prompt ends as Locked.
    if (secret_collection_get_locked(collection.get())) {
        GList *objects = g_list_append(nullptr, collection.get());
        secret_service_unlock_sync(svc.get(), objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
        if (secret_collection_get_locked(collection.get()))
            return KeychainStatus::Locked;
    }

    Hash hash = toHash(toMap(attributes));
    Value secret(secret_value_new(value.constData(), gssize(value.size()), "application/octet-stream"));
    const QByteArray label = displayLabel(attributes).toUtf8();
    raw = nullptr;
    // With SECRET_ITEM_CREATE_REPLACE an item with the same attributes is overwritten; with NONE a
    // second item is created next to it.
    Object<SecretItem> item(secret_item_create_sync(
        collection.get(), schema(), hash.get(), label.constData(), secret.get(), flags, nullptr, &raw));
    error.reset(raw);
    if (!item)
        return statusOf(error.get());
    if (persistentReference)
        *persistentReference = referenceOf(item.get());
    return KeychainStatus::Success;
}

} // namespace

// The search matches items carrying at least these attributes, so only an exact attribute match
// counts as a duplicate. For example, wanting {class, service=a} while {class, service=a,
// account=b} exists still creates a new item.
KeychainStatus SecretServiceKeychain::add(
    const KeychainAttributes &attributes, const QByteArray &value, QByteArray *persistentReference)
{
    checkOffGuiThread("add");
    const AttributeMap wanted = toMap(attributes);
    ItemList existing;
    if (auto status = search(wanted, false, &existing); status != KeychainStatus::Success)
        return status;
    for (SecretItem *item : existing.items()) {
        if (itemAttributes(item) == wanted)
            return KeychainStatus::DuplicateItem;
    }
    return createItem(attributes, value, SECRET_ITEM_CREATE_NONE, persistentReference);
}

KeychainStatus SecretServiceKeychain::save(const KeychainAttributes &attributes, const QByteArray &value)
{
    checkOffGuiThread("save");
    // The service swaps the secret of the item with these attributes inside one request.
    return createItem(attributes, value, SECRET_ITEM_CREATE_REPLACE, nullptr);
}

// Every match is deleted in search order. The first failing delete returns its status at once, and
// matches deleted before it stay deleted.
KeychainStatus SecretServiceKeychain::remove(const KeychainAttributes &query)
{
    checkOffGuiThread("remove");
    ItemList found;
    if (auto status = search(toMap(query), false, &found); status != KeychainStatus::Success)
        return status;
    const auto items = found.items();
    if (items.empty())
        return KeychainStatus::ItemNotFound;
    for (SecretItem *item : items) {
        GError *raw = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &raw)) {
            Error error(raw);
            return statusOf(error.get());
        }
    }
    return KeychainStatus::Success;
}

// Only the first match is read, in the order the search returned them. No match gives
// ItemNotFound.
KeychainStatus SecretServiceKeychain::find(const KeychainAttributes &query, KeychainItem *item)
{
    checkOffGuiThread("find");
    ItemList found;
    if (auto status = search(toMap(query), true, &found); status != KeychainStatus::Success)
        return status;
    const auto items = found.items();
    if (items.empty())
        return KeychainStatus::ItemNotFound;
    return readItem(items.front(), item);
}

KeychainStatus SecretServiceKeychain::findByReference(const QByteArray &persistentReference, KeychainItem *item)
{
    checkOffGuiThread("findByReference");
    if (persistentReference.isEmpty())
        return KeychainStatus::ItemNotFound;
    // Look the path up among our own items only, so a reference can never
    // reach an item of another application.
    ItemList found;
    // The empty map puts no attributes into the query, so this lists every item of the schema and
    // compares object paths one by one.
    if (auto status = search({}, false, &found); status != KeychainStatus::Success)
        return status;
    for (SecretItem *candidate : found.items()) {
        if (referenceOf(candidate) == persistentReference)
            return readItem(candidate, item);
    }
    return KeychainStatus::ItemNotFound;
}

} // namespace kx::keychain
