#pragma once

namespace kx::design {

/// How a money amount names its currency.
enum class CurrencyStyle {
    text, ///< a won amount is written with the word "원"
    symbol, ///< the amount is written with the formatter's own currency symbol
};

} // namespace kx::design
