#pragma once

// A view model's action checked with the property-notify recorder: a view that reads the
// model's properties on their signals must learn of every value the action moved.

#include "tests/support/PropertyNotifyRecorder.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace kxtest {

/// Runs `action` with `model`'s properties watched. Every property whose value the action moved
/// must have been told by its notify signal after it moved; `moves`, the properties the case is
/// about, must be among those that moved (or the case proves nothing of them).
inline void expectEveryChangeTold(QObject &model, const std::function<void()> &action, const QStringList &moves)
{
    PropertyNotifyRecorder recorder(model);
    EXPECT_EQ(recorder.uncomparable(), QStringList()) << "properties the recorder cannot compare";
    action();
    EXPECT_EQ(recorder.untold(), QStringList()) << "values that moved without their notify signal";
    const QStringList changed = recorder.changed();
    for (const QString &name : moves)
        EXPECT_TRUE(changed.contains(name))
            << name.toStdString() << " did not move; moved: " << changed.join(QStringLiteral(", ")).toStdString();
}

/// One row of a model's table: how the model is made ready (nothing to do when empty), the action,
/// and the properties the action must move.
template <typename Model> struct ChangeCase {
    const char *name;
    std::function<void(Model &)> before;
    std::function<void(Model &)> action;
    QStringList moves;
};

/// Runs one row on `model`: its preparation, then its action watched.
template <typename Model> void expectEveryChangeTold(Model &model, const ChangeCase<Model> &row)
{
    if (row.before)
        row.before(model);
    expectEveryChangeTold(
        model, [&] { row.action(model); }, row.moves);
}

} // namespace kxtest
