#pragma once

#include <QRectF>

namespace kx::design {

/// A rectangle reported by views to their ancestors; the last report wins.
struct RectPreferenceKey {
    using Value = QRectF;
    static Value defaultValue() { return QRectF(); }
    static void reduce(Value &value, const Value &next) { value = next; }
};

} // namespace kx::design
