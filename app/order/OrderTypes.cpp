/*
 * Gives each StoreOrderError case the name of its enumerator as its what() text.
 */
#include "app/order/OrderTypes.h"

namespace kx {

const char *StoreOrderError::what() const noexcept
{
    switch (m_case) {
    case Case::productInfoNotFound:
        return "productInfoNotFound";
    case Case::duplicateAppAccountToken:
        return "duplicateAppAccountToken";
    case Case::userCancel:
        return "userCancel";
    case Case::pending:
        return "pending";
    }
    // Reached only by a value outside the four cases, such as one cast from an integer.
    return "StoreOrderError";
}

} // namespace kx
