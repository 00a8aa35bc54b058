#include "app/state/Navigation.h"

#include <QHash>

namespace kx {

size_t qHash(const Navigation &navigation, size_t seed)
{
    const auto &value = navigation.value();
    seed = ::qHash(value.index(), seed);
    if (const auto *detail = navigation.as<Navigation::ServiceDetail>())
        return ::qHash(detail->subID, seed);
    if (const auto *notice = navigation.as<Navigation::NoticeDetail>())
        return ::qHash(notice->no, seed);
    return seed;
}

} // namespace kx
