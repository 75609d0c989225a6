/*
 * Builds and copies the pointer record that mouse listeners receive. The members are listed by
 * hand in the main constructor, the copy constructor and the assignment, so a new field has to be
 * added to all three or it is lost in copies.
 */
#include "corvane/window/MouseState.h"

namespace GlutWrapper {

namespace {
// GLUT_LEFT_BUTTON and GLUT_UP, spelled out so this record needs no GLUT header.
constexpr int InitialButton = 0;
constexpr int InitialState = 1;
} // namespace

// Starts as a released left button at the origin; shift and control take their default of false.
MouseState::MouseState() : MouseState(InitialButton, InitialState, 0, 0, 0, 0) {}

MouseState::MouseState(int buttonValue, int stateValue, int xValue, int yValue, int previousXValue,
                       int previousYValue, bool shiftValue, bool controlValue)
    : button(buttonValue), state(stateValue), x(xValue), y(yValue), previousX(previousXValue),
      previousY(previousYValue), shift(shiftValue), control(controlValue) {}

MouseState::MouseState(const MouseState& other)
    : button(other.button), state(other.state), x(other.x), y(other.y), previousX(other.previousX),
      previousY(other.previousY), shift(other.shift), control(other.control) {}

// Copies plain values only, so a listener's copy stays unchanged when the window updates its own
// record.
MouseState& MouseState::operator=(const MouseState& other) {
    if (this != &other) {
        button = other.button;
        state = other.state;
        x = other.x;
        y = other.y;
        previousX = other.previousX;
        previousY = other.previousY;
        shift = other.shift;
        control = other.control;
    }
    return *this;
}

MouseState::~MouseState() {}

} // namespace GlutWrapper
