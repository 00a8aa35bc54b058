/*
 * Converts between ServiceModel and the Service entity. Optional enums become their raw string
 * values or stay missing, the ended flag becomes Y or N, and the number is kept within 32 bits.
 * Writing deletes every stored Service before creating one. Both reads fetch all entities sorted
 * by subID, so getService returns the one with the lowest sub-ID.
 */
#include "app/repository/ServiceRepositoryImpl.h"

#include "api/base/RawValue.h"
#include "app/store/CoreDataStore.h"
#include "app/store/Entities.h"

#include <limits>

namespace kx {

namespace {

// Reading compares with Y only: any other stored text, empty included, reads as not ended.
const QString yes = QStringLiteral("Y");
const QString no = QStringLiteral("N");

// Both reads share this order, so getService's result is the first element of getServiceAll.
std::vector<SortDescriptor> bySubID()
{
    return { SortDescriptor { .key = QStringLiteral("subID"), .ascending = true } };
}

} // namespace

ServiceRepositoryImpl::ServiceRepositoryImpl(std::shared_ptr<CoreDataStore> store)
    : m_store(std::move(store))
{ }

QCoro::Task<void> ServiceRepositoryImpl::setService(ServiceModel service)
{
    // Only locals after the first wait: a save that meets a lock waits, and the repository may go meanwhile.
    auto store = m_store;
    // The delete is awaited before the new entity is created, so the new one is never among those
    // removed.
    co_await store->deleteAll<Service>();
    auto entity = store->createEntity<Service>();
    // The attribute holds 32 bits; a number outside that range would come back as another
    // service's number, so it is kept at the range's edge instead of being cut short.
    entity->setNo(
        qint32(std::clamp<qint64>(service.no, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
    // A missing service type stays missing instead of being stored as some raw value.
    entity->setServiceType(service.serviceType ? std::optional(rawValue(*service.serviceType)) : std::nullopt);
    entity->setEndDate(service.endDate);
    entity->setPublicIP(service.publicIP);
    entity->setSubID(service.subID);
    entity->setPayType(service.payType ? std::optional(rawValue(*service.payType)) : std::nullopt);
    // The connect type is not optional, so it is always written.
    entity->setConnectType(rawValue(service.connectType));
    entity->setServiceEndedYn(service.isEndService ? yes : no);
    co_await store->save();
}

ServiceModel ServiceRepositoryImpl::model(const Service &entity)
{
    // Any stored value other than the raw value of connected, an unknown one included, reads back
    // as disconnected.
    const bool connected = entity.connectType() == rawValue(ServiceConnectType::connected);
    // Missing strings become empty QStrings; the last two arguments fill the unstored date and
    // flag with an empty string and false.
    return ServiceModel(entity.no(), entity.subID().value_or(QString()), entity.serviceType().value_or(QString()),
        entity.publicIP().value_or(QString()), entity.endDate().value_or(QString()),
        entity.payType().value_or(QString()),
        connected ? ServiceConnectType::connected : ServiceConnectType::disconnected, entity.serviceEndedYn() == yes,
        QString(), false);
}

QCoro::Task<std::vector<ServiceModel>> ServiceRepositoryImpl::getServiceAll()
{
    const auto entities = co_await m_store->fetch<Service>(CoreDataStore::Predicate(), bySubID());
    std::vector<ServiceModel> services;
    for (const auto &entity : entities)
        services.push_back(model(*entity));
    co_return services;
}

QCoro::Task<std::optional<ServiceModel>> ServiceRepositoryImpl::getService()
{
    const auto entities = co_await m_store->fetch<Service>(CoreDataStore::Predicate(), bySubID());
    // An empty store gives nullopt, not an error.
    if (entities.empty())
        co_return std::nullopt;
    co_return model(*entities.front());
}

QCoro::Task<void> ServiceRepositoryImpl::deleteService()
{
    co_await m_store->deleteAll<Service>();
}

} // namespace kx
