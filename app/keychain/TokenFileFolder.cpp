#include "app/keychain/TokenFileFolder.h"

#include "app/bundle/AppBundle.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"

namespace kx {

namespace {

QString &baseSetting()
{
    static QString base = KeychainStorage::defaultBaseDirectory;
    return base;
}

} // namespace

QString TokenFileFolder::path() const
{
    QString result = base;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + name;
}

std::optional<TokenFileFolder> tokenFileFolder()
{
    const auto identifier = AppBundle::identifier();
    if (!identifier)
        return std::nullopt;
    return TokenFileFolder { .base = baseSetting(), .name = sharedStoreDirectoryName(*identifier) };
}

QString tokenFileBaseDirectory()
{
    return baseSetting();
}

void setTokenFileBaseDirectory(const QString &directory)
{
    baseSetting() = directory;
}

} // namespace kx
