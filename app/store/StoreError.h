#pragma once

#include <QString>
#include <stdexcept>

namespace kx {

/// A failure of the local store: the file could not be opened or migrated, or a
/// fetch, save or delete failed. Carries the database's own message and, when the
/// database gave one, its result code.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_code(code)
    { }
    const QString &message() const { return m_message; }
    /// SQLite's primary result code; 0 for a failure outside the database.
    int code() const { return m_code; }
    /// Another connection holds the file: worth trying again later.
    bool isLocked() const { return m_code == busy || m_code == locked; }
    /// The connection lost its hold of the file, or never had it writable: open it again next time.
    bool isAccessLost() const
    {
        return m_code == permission || m_code == readOnly || m_code == io || m_code == cannotOpen;
    }
    /// SQLite found the file damaged or not a database at all.
    bool isDamaged() const { return m_code == corrupt || m_code == notADatabase; }

private:
    static constexpr int permission = 3;
    static constexpr int busy = 5;
    static constexpr int locked = 6;
    static constexpr int readOnly = 8;
    static constexpr int io = 10;
    static constexpr int corrupt = 11;
    static constexpr int cannotOpen = 14;
    static constexpr int notADatabase = 26;

    QString m_message;
    int m_code;
};

} // namespace kx
