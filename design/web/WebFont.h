#pragma once

#include <QString>

namespace kx::design {

/// A family as a generated document names it: its font-family name and the head markup
/// that loads it.
struct WebFont {
    QString name;
    QString url;

    friend bool operator==(const WebFont &, const WebFont &) = default;
};

} // namespace kx::design
