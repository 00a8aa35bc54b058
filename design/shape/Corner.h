/*
 * A bit set of rectangle corners: each corner is one bit of a 64-bit integer, and the named
 * combinations are unions of those bits. For example, top is 1|2 = 3, bottom is 12 and all is 15.
 * The set operations map directly onto bitwise or, and, xor and and-not. They therefore accept any
 * raw value, including bits beyond the four corners.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace kx::design {

/// A set of rectangle corners, one bit each.
class Corner {
public:
    using RawValue = std::int64_t;

    constexpr Corner() = default;
    // Any raw value is kept as given, bits above the fourth included.
    constexpr explicit Corner(RawValue rawValue) : m_rawValue(rawValue) { }
    /// The union of the listed members.
    constexpr Corner(std::initializer_list<Corner> members)
    {
        // An empty list gives the empty set.
        for (const auto member : members)
            m_rawValue |= member.m_rawValue;
    }

    static const Corner topLeft;
    static const Corner topRight;
    static const Corner bottomLeft;
    static const Corner bottomRight;
    static const Corner top;
    static const Corner bottom;
    static const Corner all;

    constexpr RawValue rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }

    constexpr Corner unionWith(Corner other) const { return Corner(m_rawValue | other.m_rawValue); }
    constexpr Corner intersection(Corner other) const { return Corner(m_rawValue & other.m_rawValue); }
    constexpr Corner symmetricDifference(Corner other) const { return Corner(m_rawValue ^ other.m_rawValue); }
    // Example: all.subtracting(top) = 15 & ~3 = 12, which is bottom.
    constexpr Corner subtracting(Corner other) const { return Corner(m_rawValue & ~other.m_rawValue); }
    // True only when every bit of member is set, so an empty member is always contained;
    // all.contains(top) is true, top.contains(all) is false.
    constexpr bool contains(Corner member) const { return (m_rawValue & member.m_rawValue) == member.m_rawValue; }
    constexpr bool isSuperset(Corner other) const { return contains(other); }
    constexpr bool isSubset(Corner other) const { return other.contains(*this); }
    constexpr bool isDisjoint(Corner other) const { return (m_rawValue & other.m_rawValue) == 0; }

    /// Inserts the member; true when none of its bits were set before.
    bool insert(Corner member)
    {
        // For a member of several corners, this is true when any of its bits was missing.
        // Inserting top into {topLeft} returns true, and inserting an empty member returns false.
        const bool inserted = !contains(member);
        m_rawValue |= member.m_rawValue;
        return inserted;
    }
    /// Removes the member's bits; returns the bits that were present, if any.
    std::optional<Corner> remove(Corner member)
    {
        const Corner present = intersection(member);
        m_rawValue &= ~member.m_rawValue;
        // Example: removing top from {topLeft, bottomLeft} (5) leaves 4 and returns topLeft (1).
        return present.isEmpty() ? std::nullopt : std::optional<Corner>(present);
    }
    /// Inserts the member; returns the bits that were already present, if any.
    std::optional<Corner> update(Corner member)
    {
        const Corner present = intersection(member);
        m_rawValue |= member.m_rawValue;
        // Example: updating {topLeft} with all leaves 15 and returns topLeft.
        return present.isEmpty() ? std::nullopt : std::optional<Corner>(present);
    }

    friend constexpr bool operator==(Corner a, Corner b) { return a.m_rawValue == b.m_rawValue; }
    friend constexpr Corner operator|(Corner a, Corner b) { return a.unionWith(b); }
    friend constexpr Corner operator&(Corner a, Corner b) { return a.intersection(b); }
    friend constexpr Corner operator^(Corner a, Corner b) { return a.symmetricDifference(b); }

private:
    // Zero is the empty set.
    RawValue m_rawValue = 0;
};

// Each corner has its own bit; the combinations below are the ORs of these.
inline constexpr Corner Corner::topLeft {RawValue(1)};
inline constexpr Corner Corner::topRight {RawValue(2)};
inline constexpr Corner Corner::bottomLeft {RawValue(4)};
inline constexpr Corner Corner::bottomRight {RawValue(8)};
inline constexpr Corner Corner::top {RawValue(3)};
inline constexpr Corner Corner::bottom {RawValue(12)};
inline constexpr Corner Corner::all {RawValue(15)};

} // namespace kx::design
