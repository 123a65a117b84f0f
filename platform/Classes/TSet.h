/*
 * Holds a set of enumeration members as the bits of one 64-bit word, so membership, adding and
 * removing are single bit operations and two sets are equal when their words are.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vcl {

// A set of a small enumeration (at most 64 members), as the platform's "set of" types.
template <typename E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E member : members)
            FBits |= Bit(member);
    }

    constexpr bool Contains(E member) const { return (FBits & Bit(member)) != 0; }
    constexpr TSet& Include(E member)
    {
        FBits |= Bit(member);
        return *this;
    }
    constexpr TSet& Exclude(E member)
    {
        FBits &= ~Bit(member);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool operator==(const TSet&) const = default;

private:
    // The member with ordinal 3 is the bit with value 8. Ordinals have to lie in 0 .. 63, since a
    // wider shift is undefined.
    static constexpr uint64_t Bit(E member) { return uint64_t { 1 } << static_cast<unsigned>(member); }
    uint64_t FBits = 0;
};

} // namespace vcl
