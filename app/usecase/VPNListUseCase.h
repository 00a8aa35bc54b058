#pragma once

#include <memory>

namespace kx {

class APIManager;
class ServiceRepository;

/// The VPN list screen's access to the web API and the stored service; the screen calls through them.
class VPNListUseCase {
public:
    VPNListUseCase(APIManager &apiManager, std::shared_ptr<ServiceRepository> service)
        : m_apiManager(apiManager)
        , m_service(std::move(service))
    { }

    APIManager &apiManager() const { return m_apiManager; }
    ServiceRepository &service() const { return *m_service; }

private:
    APIManager &m_apiManager;
    std::shared_ptr<ServiceRepository> m_service;
};

} // namespace kx
