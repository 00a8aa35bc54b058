#pragma once

#include "api/client/TokenStorage.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kxtest {

/// A token store in memory that also notes every save, in order ("access=A2", "refresh=R2").
class RecordingTokenStorage : public kx::TokenStorage {
public:
    RecordingTokenStorage(std::optional<QString> access = std::nullopt, std::optional<QString> refresh = std::nullopt)
        : m_access(std::move(access))
        , m_refresh(std::move(refresh))
    { }

    void saveRefreshToken(std::optional<QString> refresh) override
    {
        saves.append(QStringLiteral("refresh=") + refresh.value_or(QStringLiteral("<none>")));
        m_refresh = std::move(refresh);
    }
    void saveAccessToken(std::optional<QString> access) override
    {
        saves.append(QStringLiteral("access=") + access.value_or(QStringLiteral("<none>")));
        m_access = std::move(access);
    }
    std::optional<QString> getRefreshToken() override { return m_refresh; }
    std::optional<QString> getAccessToken() override { return m_access; }

    QStringList saves;

private:
    std::optional<QString> m_access;
    std::optional<QString> m_refresh;
};

} // namespace kxtest
