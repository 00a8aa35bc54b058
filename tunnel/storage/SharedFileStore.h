#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace kx {

/// The owner the shared files belong to.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
};

/// Small files in the owner's own shared directory, handled so that nobody
/// else can redirect them. The directory is "<base>/<name>/<uid>": "<name>"
/// belongs to root (the tunnel host makes it and the user's folder in it) and
/// nobody else may write in it; "<uid>" belongs to the owner (0700). Both and
/// the files are opened without following links and must belong to the
/// expected users; writes go to a fresh file that is renamed over the old one
/// (mode 0600). A process running as root with an owner set does all this work
/// under that owner's file-system identity, so it can never touch what the
/// owner could not. Failures throw SharedFileError.
class SharedFileStore {
public:
    /// The owner's folder in the directory `name` inside `baseDirectory` (in
    /// the base itself when `name` is empty).
    SharedFileStore(QString baseDirectory, QString name, std::optional<FileOwner> owner);

    /// The whole file; the file must be a regular file of the owner.
    QByteArray read(const QString &name) const;
    /// Replaces the file with `content` in one step; creates the directory when missing.
    void write(const QString &name, const QByteArray &content) const;
    /// Removes the file; creates the directory when missing.
    void remove(const QString &name) const;

    /// Largest file read back; the shared files are a few hundred bytes.
    static constexpr qint64 maxFileSize = 1 << 20;

private:
    class Identity;
    int openDirectory(uid_t expectedUid) const;

    QString m_baseDirectory;
    QString m_name;
    std::optional<FileOwner> m_owner;
};

} // namespace kx
