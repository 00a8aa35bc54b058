#pragma once

#include "app/update/UpdateRepository.h"
#include "app/update/Updater.h"

#include <memory>
#include <optional>

namespace kx {

class URLSession;

/// The update repository with our own Updater as its update service: the
/// Updater asks this repository for the feed address (appcastURL()).
class UpdateRepositoryImpl : public UpdateRepository {
public:
    UpdateRepositoryImpl();
    explicit UpdateRepositoryImpl(URLSession &session);
    ~UpdateRepositoryImpl() override;

    bool checkNeedUpdate(const QString &bundleVersion, const QString &forceVersion) override;
    /// An empty or non-https address starts no check and keeps the previous one.
    void update(const QString &filePathURL) override;

    /// The feed address the Updater is given; nothing before the first usable one.
    const std::optional<QString> &appcastURL() const { return m_appcastURL; }
    /// The Updater, made on first use.
    Updater &updater();

private:
    URLSession &m_session;
    std::optional<QString> m_appcastURL;
    std::unique_ptr<Updater> m_updater;
};

} // namespace kx
