#pragma once

#include <functional>
#include <initializer_list>

namespace vcl {

class TObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6
};
using enum TShiftStateFlag;

// The modifier keys and mouse buttons held down when an event happened.
class TShiftState {
public:
    TShiftState() = default;
    TShiftState(std::initializer_list<TShiftStateFlag> Flags) {
        for (TShiftStateFlag flag : Flags)
            Include(flag);
    }
    bool Contains(TShiftStateFlag Flag) const { return (FBits & unsigned(Flag)) != 0; }
    void Include(TShiftStateFlag Flag) { FBits |= unsigned(Flag); }
    void Exclude(TShiftStateFlag Flag) { FBits &= ~unsigned(Flag); }
    bool operator==(const TShiftState&) const = default;

private:
    unsigned FBits = 0;
};

// X and Y are in the control's client coordinates.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

} // namespace vcl
