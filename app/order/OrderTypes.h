#pragma once

#include <QString>
#include <exception>

namespace kx {

/// The kind of service a product buys time for.
enum class ProductType { staticVPN = 0, dynamicVPN = 1 };

/// One-off payment or recurring billing.
enum class PayType { normal, billing };

/// Failures of a purchase of service time.
class StoreOrderError : public std::exception {
public:
    enum class Case { productInfoNotFound, duplicateAppAccountToken, userCancel, pending };

    explicit StoreOrderError(Case c)
        : m_case(c)
    { }
    Case errorCase() const { return m_case; }
    const char *what() const noexcept override;

private:
    Case m_case;
};

/// The platform store is not available here: nothing can be bought through it.
class StoreUnavailableError : public std::exception {
public:
    const char *what() const noexcept override { return "the platform store is not available"; }
};

} // namespace kx
