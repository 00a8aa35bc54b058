#pragma once

#include "design/layout/PresentedFlag.h"

#include <QMetaType>
#include <functional>

class QWidget;

namespace kx::design {

/// The navigation value that stands for one flag-driven destination on a path.
struct FlagDestination {
    quint64 id = 0;
    bool operator==(const FlagDestination &other) const { return id == other.id; }
};

/// Registers `content` as the destination that the enclosing navigation stack shows
/// while `isPresented` is true. The screen is built once, here, and handed to the stack
/// wrapped in a LazyView. Setting the flag pushes the destination; popping it (or
/// setting the flag false) takes it off the path and writes the flag back to false.
/// Returns `view`.
QWidget *destination(QWidget *view, PresentedFlag *isPresented, const std::function<QWidget *()> &content);

} // namespace kx::design

Q_DECLARE_METATYPE(kx::design::FlagDestination)
