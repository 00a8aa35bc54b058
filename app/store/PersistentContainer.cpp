/*
 * Builds the descriptor of a named store whose file sits at "<name>.sqlite" in the application's
 * writable data folder; no folder or file is created here.
 */
#include "app/store/PersistentContainer.h"

#include <QDir>
#include <QStandardPaths>

namespace kx {

PersistentContainer PersistentContainer::named(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return PersistentContainer { .name = name, .filePath = QDir(folder).filePath(name + QStringLiteral(".sqlite")) };
}

} // namespace kx
