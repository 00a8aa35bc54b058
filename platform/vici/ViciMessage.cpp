/*
 * Stores a VICI message as an ordered list of entries, each a value, a list or a section whose
 * nested message is held through a shared pointer. The setters only append, so entry order is kept
 * and duplicate names stay. Lookups return the first entry of the requested kind with that name.
 * Copying clones nested sections, so a copy never shares a subtree with its source.
 */
#include "platform/vici/ViciMessage.h"

namespace kx::vici {

namespace {

ViciMessage::Entry deepCopy(const ViciMessage::Entry &entry)
{
    ViciMessage::Entry copy = entry;
    // Copying the entry alone would share the section pointer; the ViciMessage copy made here
    // repeats this for every deeper level.
    if (entry.section)
        copy.section = std::make_shared<ViciMessage>(*entry.section);
    return copy;
}

} // namespace

ViciMessage::ViciMessage(const ViciMessage &other)
{
    m_entries.reserve(other.m_entries.size());
    for (const auto &entry : other.m_entries)
        m_entries.push_back(deepCopy(entry));
}

ViciMessage &ViciMessage::operator=(const ViciMessage &other)
{
    if (this != &other) {
        ViciMessage copy(other);
        // The copy is built first, so this message stays unchanged if copying throws.
        m_entries = std::move(copy.m_entries);
    }
    return *this;
}

ViciMessage &ViciMessage::set(const QByteArray &name, const QByteArray &value)
{
    Entry entry;
    entry.kind = Entry::Kind::Value;
    entry.name = name;
    entry.value = value;
    m_entries.push_back(std::move(entry));
    return *this;
}

ViciMessage &ViciMessage::setList(const QByteArray &name, const QList<QByteArray> &items)
{
    Entry entry;
    entry.kind = Entry::Kind::List;
    entry.name = name;
    entry.items = items;
    m_entries.push_back(std::move(entry));
    return *this;
}

ViciMessage &ViciMessage::addSection(const QByteArray &name)
{
    return addSection(name, ViciMessage());
}

ViciMessage &ViciMessage::addSection(const QByteArray &name, ViciMessage section)
{
    Entry entry;
    entry.kind = Entry::Kind::Section;
    entry.name = name;
    entry.section = std::make_shared<ViciMessage>(std::move(section));
    m_entries.push_back(std::move(entry));
    // The returned reference points into the section held on the heap, so it survives later
    // appends that reallocate m_entries.
    return *m_entries.back().section;
}

const ViciMessage::Entry *ViciMessage::find(const QByteArray &name, Entry::Kind kind) const
{
    for (const auto &entry : m_entries) {
        if (entry.kind == kind && entry.name == name)
            return &entry;
    }
    return nullptr;
}

std::optional<QByteArray> ViciMessage::value(const QByteArray &name) const
{
    if (const auto *entry = find(name, Entry::Kind::Value))
        return entry->value;
    return std::nullopt;
}

QList<QByteArray> ViciMessage::list(const QByteArray &name) const
{
    if (const auto *entry = find(name, Entry::Kind::List))
        return entry->items;
    return {};
}

const ViciMessage *ViciMessage::section(const QByteArray &name) const
{
    if (const auto *entry = find(name, Entry::Kind::Section))
        return entry->section.get();
    return nullptr;
}

bool ViciMessage::operator==(const ViciMessage &other) const
{
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto &a = m_entries[i];
        const auto &b = other.m_entries[i];
        // Comparison goes by position, so the same entries in a different order compare unequal.
        if (a.kind != b.kind || a.name != b.name || a.value != b.value || a.items != b.items)
            return false;
        if (a.kind == Entry::Kind::Section && !(*a.section == *b.section))
            return false;
    }
    return true;
}

} // namespace kx::vici
