#pragma once

#include <QString>

namespace kx::design {

/// Numbers as the generated documents write them: the shortest decimal that reads back
/// as the same number, always with a fractional digit (16 gives "16.0", 22.5 gives "22.5").
class CssNumber {
public:
    static QString text(double value);
    /// `text(value)` followed by "px".
    static QString px(double value);
};

} // namespace kx::design
