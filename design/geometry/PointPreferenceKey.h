#pragma once

#include <QPointF>

namespace kx::design {

/// A point reported by views to their ancestors; the reports add up.
struct PointPreferenceKey {
    using Value = QPointF;
    static Value defaultValue() { return QPointF(); }
    static void reduce(Value &value, const Value &next) { value += next; }
};

} // namespace kx::design
