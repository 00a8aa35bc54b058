#pragma once

#include <QString>
#include <stdexcept>

namespace kx {

/// A failure of the local store: the file could not be opened or migrated, or a
/// fetch, save or delete failed. Carries the database's own message.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kx
