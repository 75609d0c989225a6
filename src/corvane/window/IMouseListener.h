#pragma once

#include "corvane/window/MouseState.h"

namespace GlutWrapper {

class IMouseListener {
public:
    // state is the window's one shared record, already updated for this event; copy it to keep it.
    virtual void MouseEvent(const MouseState& state) = 0;
    // One call per notch of the wheel: 1 turned away from the user, -1 towards. Wheel notches do
    // not reach MouseEvent. Ignored unless overridden.
    virtual void MouseWheel(int notches);
    // The same with Ctrl held, instead of MouseWheel. Ignored unless overridden.
    virtual void ControlWheel(int notches);
    virtual ~IMouseListener() = 0;
};

} // namespace GlutWrapper
