#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace kx::vici {

/// One VICI message: an ordered sequence of key/value pairs, lists of values
/// and named sub-sections. Every value is a byte string; numbers and yes/no
/// travel as text. Names are at most 255 bytes, values at most 65535.
class ViciMessage {
public:
    struct Entry {
        enum class Kind { Value, List, Section };
        Kind kind = Kind::Value;
        QByteArray name;
        QByteArray value;            // Kind::Value
        QList<QByteArray> items;     // Kind::List
        std::shared_ptr<ViciMessage> section; // Kind::Section
    };

    ViciMessage() = default;
    ViciMessage(const ViciMessage &other);
    ViciMessage &operator=(const ViciMessage &other);
    ViciMessage(ViciMessage &&) = default;
    ViciMessage &operator=(ViciMessage &&) = default;

    ViciMessage &set(const QByteArray &name, const QByteArray &value);
    ViciMessage &setList(const QByteArray &name, const QList<QByteArray> &items);
    /// Appends a sub-section and returns it for filling.
    ViciMessage &addSection(const QByteArray &name);
    ViciMessage &addSection(const QByteArray &name, ViciMessage section);

    /// First key/value of that name.
    std::optional<QByteArray> value(const QByteArray &name) const;
    /// First list of that name; empty when there is none.
    QList<QByteArray> list(const QByteArray &name) const;
    /// First sub-section of that name, or nullptr.
    const ViciMessage *section(const QByteArray &name) const;

    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }

    bool operator==(const ViciMessage &other) const;

private:
    const Entry *find(const QByteArray &name, Entry::Kind kind) const;
    std::vector<Entry> m_entries;
};

} // namespace kx::vici
