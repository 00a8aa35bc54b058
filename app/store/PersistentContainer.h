#pragma once

#include <QString>

namespace kx {

/// A named persistent store: one SQLite file.
struct PersistentContainer {
    QString name;
    QString filePath;

    /// The container `name` in the application's data folder ("<name>.sqlite").
    static PersistentContainer named(const QString &name);
};

} // namespace kx
