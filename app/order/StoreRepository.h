#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

namespace kx {

class APIManager;

/// A product of the platform store.
struct StoreProduct {
    QString id;
};

/// A purchase the platform store verified.
struct StoreTransaction {
    QString id;
};

/// The platform store's side of a purchase.
class StoreRepository {
public:
    virtual ~StoreRepository() = default;

    virtual QCoro::Task<std::vector<StoreProduct>> fetch(QStringList productIDs) = 0;
    virtual QCoro::Task<StoreTransaction> purchase(StoreProduct product, QUuid accountToken) = 0;
    /// Follows the store's transaction updates; returns when they end.
    virtual QCoro::Task<void> update() = 0;
};

/// This platform has no in-app store: loading and buying fail with
/// StoreUnavailableError, and there are no transaction updates to follow.
class StoreRepositoryImpl : public StoreRepository {
public:
    explicit StoreRepositoryImpl(APIManager &apiManager)
        : m_apiManager(&apiManager)
    { }

    QCoro::Task<std::vector<StoreProduct>> fetch(QStringList productIDs) override;
    QCoro::Task<StoreTransaction> purchase(StoreProduct product, QUuid accountToken) override;
    QCoro::Task<void> update() override;

private:
    APIManager *m_apiManager;
};

} // namespace kx
