#pragma once

namespace GlutWrapper {

// Pointer and button state shared by every mouse event. The button values are GLUT's
// (left 0, middle 1, right 2) and so are the states (down 0, up 1). shift and control tell whether
// Shift and Ctrl were held when the button went down; they hold for the whole drag.
class MouseState {
public:
    int button;
    int state;
    int x;
    int y;
    int previousX;
    int previousY;
    bool shift;
    bool control;

    MouseState();
    MouseState(int buttonValue, int stateValue, int xValue, int yValue, int previousXValue,
               int previousYValue, bool shiftValue = false, bool controlValue = false);
    MouseState(const MouseState& other);
    MouseState& operator=(const MouseState& other);
    ~MouseState();
};

} // namespace GlutWrapper
