#pragma once

#include <initializer_list>
#include <type_traits>

namespace vcl {

// A set of the values of the enumeration Flag, whose values are the ordinals 0 to 31: bit i
// stands for the value of ordinal i, as form definitions store sets.
template <class Flag> class TFlagSet {
    static_assert(std::is_enum_v<Flag>);

public:
    TFlagSet() = default;
    TFlagSet(std::initializer_list<Flag> Flags) {
        for (Flag flag : Flags)
            Include(flag);
    }
    explicit TFlagSet(unsigned Bits)
        : FBits(Bits) {}

    bool Contains(Flag Value) const { return (FBits & Bit(Value)) != 0; }
    void Include(Flag Value) { FBits |= Bit(Value); }
    void Exclude(Flag Value) { FBits &= ~Bit(Value); }
    unsigned Bits() const { return FBits; }
    bool operator==(const TFlagSet&) const = default;

private:
    static unsigned Bit(Flag Value) { return 1u << static_cast<unsigned>(Value); }

    unsigned FBits = 0;
};

} // namespace vcl
