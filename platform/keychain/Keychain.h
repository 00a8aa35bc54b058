#pragma once

#include "platform/keychain/KeychainAttributes.h"
#include "platform/keychain/KeychainItem.h"
#include "platform/keychain/KeychainStatus.h"

#include <QByteArray>

namespace kx::keychain {

/// The user's keychain: generic-password and certificate items identified by
/// their attributes. Every request is synchronous.
class Keychain {
public:
    virtual ~Keychain() = default;

    /// Adds an item. DuplicateItem when an item with exactly these attributes
    /// exists already (delete it first to replace it). On success the new
    /// item's persistent reference is stored in `persistentReference` when given.
    virtual KeychainStatus add(
        const KeychainAttributes &attributes, const QByteArray &value, QByteArray *persistentReference = nullptr)
        = 0;

    /// Stores `value` under exactly these attributes in one step: an item with the same attributes is
    /// replaced, never deleted first, so a failed write leaves the earlier value in place.
    virtual KeychainStatus save(const KeychainAttributes &attributes, const QByteArray &value) = 0;

    /// Deletes every item matching the query. ItemNotFound when none matched.
    virtual KeychainStatus remove(const KeychainAttributes &query) = 0;

    /// One item matching the query, with its value. ItemNotFound when none.
    virtual KeychainStatus find(const KeychainAttributes &query, KeychainItem *item) = 0;

    /// The item a persistent reference points at, with its value.
    /// ItemNotFound when it was deleted or the reference is not one of ours.
    virtual KeychainStatus findByReference(const QByteArray &persistentReference, KeychainItem *item) = 0;

    /// The process's keychain: the Secret Service unless replaced.
    static Keychain &shared();
    /// Replaces the process's keychain; the caller keeps ownership. nullptr restores the default.
    static void setShared(Keychain *keychain);
};

} // namespace kx::keychain
