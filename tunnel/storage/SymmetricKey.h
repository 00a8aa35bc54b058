#pragma once

#include <QByteArray>

namespace kx {

/// A symmetric key as raw bytes. Holds whatever it is given; the cipher
/// decides whether the length is usable when the key is used.
class SymmetricKey {
public:
    SymmetricKey() = default;
    explicit SymmetricKey(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }

    /// A new random key of `bits` bits (256 unless told).
    static SymmetricKey generate(int bits = 256);

    const QByteArray &bytes() const { return m_bytes; }
    int bitCount() const { return int(m_bytes.size()) * 8; }

    friend bool operator==(const SymmetricKey &, const SymmetricKey &) = default;

private:
    QByteArray m_bytes;
};

} // namespace kx
