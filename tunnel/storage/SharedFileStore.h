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

/// Small files in one shared directory, handled so that nobody else can
/// redirect them: the directory and the files are opened without following
/// links and must belong to the expected owner; writes go to a fresh file that
/// is renamed over the old one (mode 0600, directory 0700). A process running
/// as root with an owner set does all this work under that owner's file-system
/// identity, so it can never touch what the owner could not.
/// Failures throw SharedFileError.
class SharedFileStore {
public:
    /// The directory `name` inside `baseDirectory`, or the base itself when `name` is empty.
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
