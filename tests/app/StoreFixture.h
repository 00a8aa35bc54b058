#pragma once

#include "app/store/CoreDataStore.h"

#include <QTemporaryDir>
#include <memory>

namespace kxtest {

/// A fresh SQLite file per test, and stores over it.
struct StoreFile {
    QTemporaryDir dir;
    kx::PersistentContainer container { .name = QStringLiteral("UserInfo"),
        .filePath = dir.filePath(QStringLiteral("UserInfo.sqlite")) };

    std::shared_ptr<kx::CoreDataStore> open(bool debug = false) const
    {
        return std::make_shared<kx::CoreDataStore>(container, debug);
    }
};

} // namespace kxtest
