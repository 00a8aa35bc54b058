#pragma once

#include <QString>

namespace kx::design {

/// Small text transformations for layout.
class TextFormatting {
public:
    /// The text's user-perceived characters joined by U+200B ZERO WIDTH SPACE, so a
    /// line may break between any two of them.
    static QString byCharWrapping(const QString &text);
};

} // namespace kx::design
