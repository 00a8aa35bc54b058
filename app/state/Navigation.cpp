/*
 * Hashes a Navigation consistently with its operator==, so destinations can key Qt hash
 * containers.
 */
#include "app/state/Navigation.h"

#include <QHash>

namespace kx {

size_t qHash(const Navigation &navigation, size_t seed)
{
    // The case index goes in first, so payload-free cases hash apart; only ServiceDetail and
    // NoticeDetail mix in their payload.
    seed = ::qHash(navigation.value().index(), seed);
    return navigation.visit([seed](const Navigation::ServiceList &) { return seed; },
        [seed](const Navigation::ServiceDetail &detail) { return ::qHash(detail.subID, seed); },
        [seed](const Navigation::NoticeList &) { return seed; },
        [seed](const Navigation::NoticeDetail &notice) { return ::qHash(notice.no, seed); },
        [seed](const Navigation::Setting &) { return seed; });
}

} // namespace kx
