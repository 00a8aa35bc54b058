#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace kx {

/// The file-system side of a store's SQLite file: its folder and file modes, which
/// file sits at the path, and keeping a damaged file aside.
class StoreFile {
public:
    /// Tells one file from another that later took its path.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    explicit StoreFile(QString path);

    const QString &path() const { return m_path; }
    /// Makes the store's own folder 0700 and the file 0600 before SQLite first opens
    /// it (its journal and WAL files take the file's mode); folders above the store's
    /// own are made when missing and never changed. Throws StoreError.
    void prepare() const;
    /// The file now at the path; none when nothing is there.
    std::optional<Identity> identity() const;
    /// Renames the file, and its WAL files with it, to a name no earlier kept copy
    /// has; returns that name. Throws StoreError.
    QString keepAside() const;

private:
    QString m_path;
};

} // namespace kx
