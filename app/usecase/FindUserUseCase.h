#pragma once

#include "api/models/recovery/IDsFindModel.h"
#include "app/usecase/PageModel.h"

#include <QCoroTask>
#include <QString>
#include <utility>
#include <vector>

namespace kx {

class APIManager;

/// Finding the member IDs of a name and contact, and issuing a temporary password.
/// Every operation fails with the web API's error unchanged.
class FindUserUseCase {
public:
    explicit FindUserUseCase(APIManager &apiManager)
        : m_apiManager(apiManager)
    { }

    /// True when at least one member ID is registered for them (asks for one entry).
    QCoro::Task<bool> findID(QString name, QString contact);
    /// The page `pageData.page` of the IDs; the paging answered holds the total count, page 1.
    QCoro::Task<std::pair<PageModel, std::vector<IDsFindModel>>> findIDs(
        QString name, QString contact, PageModel pageData, qint64 size);
    /// The web API's answer: a temporary password was sent to the e-mail address.
    QCoro::Task<bool> findPassword(QString id, QString name, QString contact);

private:
    APIManager &m_apiManager;
};

} // namespace kx
