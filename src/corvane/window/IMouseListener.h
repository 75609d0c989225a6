#pragma once

#include "corvane/window/MouseState.h"

namespace GlutWrapper {

class IMouseListener {
public:
    // state is the window's one shared record, already updated for this event; copy it to keep it.
    virtual void MouseEvent(const MouseState& state) = 0;
    virtual ~IMouseListener() = 0;
};

} // namespace GlutWrapper
