#pragma once

#include <vcl/FlagSet.h>

#include <functional>

namespace vcl {

class TObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TShiftStateFlag : unsigned {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble
};
using enum TShiftStateFlag;

// The modifier keys and mouse buttons held down when an event happened.
using TShiftState = TFlagSet<TShiftStateFlag>;

// X and Y are in the control's client coordinates.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// The user asked for a context menu at X, Y in the control's client coordinates: where the
// right button was released, or at the caret when the keyboard asked (Menu key, Shift+F10).
using TContextPopupEvent = std::function<void(TObject* Sender, int X, int Y)>;

// Key is Qt's code of the key released.
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

} // namespace vcl
