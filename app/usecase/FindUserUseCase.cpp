/*
 * Wraps the web API's ID lookup and temporary-password request for the account recovery screens;
 * API failures propagate to the caller.
 */
#include "app/usecase/FindUserUseCase.h"

#include "api/envelope/PageBodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/recovery/ContactArgument.h"
#include "api/models/recovery/IDsFindDataModel.h"
#include "api/models/recovery/IDsFindModel.h"

namespace kx {

QCoro::Task<bool> FindUserUseCase::findID(QString name, QString contact)
{
    // Asks for page 1 with size 1: enough to learn whether any ID matches.
    IDsFindDataModel query(std::move(name), std::move(contact), 1, 1);
    const auto answer = co_await m_apiManager.requestIDsFind(std::move(query), APIVersion::v1);
    co_return !answer.data.empty();
}

QCoro::Task<std::pair<PageModel, std::vector<IDsFindModel>>> FindUserUseCase::findIDs(
    QString name, QString contact, PageModel pageData, qint64 size)
{
    IDsFindDataModel query(std::move(name), std::move(contact), pageData.page, size);
    auto answer = co_await m_apiManager.requestIDsFind(std::move(query), APIVersion::v1);
    // The page returned carries the total element count, no page total, and page 1 whatever page
    // was requested.
    PageModel page;
    page.totalCount = answer.pagination.totalElements;
    page.totalPage = std::nullopt;
    page.page = 1;
    co_return std::make_pair(page, std::move(answer.data));
}

QCoro::Task<bool> FindUserUseCase::findPassword(QString id, QString name, QString contact)
{
    // The contact is sent as an e-mail contact; the API's answer is returned as is.
    co_return co_await m_apiManager.requestPasswordIssueTmp(
        std::move(id), std::move(name), EmailContact(std::move(contact)), APIVersion::v1);
}

} // namespace kx
