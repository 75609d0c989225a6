/*
 * Checks MouseState as a plain value: its defaults, the order of its fields, copying and
 * assignment. Fields gathers the six integers into a vector, so one comparison covers them and a
 * failure prints them together; shift is checked on its own.
 */
#include "corvane/window/MouseState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

using GlutWrapper::MouseState;

// Keeps the constructor's order, so an expected list reads like the argument list.
std::vector<int> Fields(const MouseState& state) {
    return {state.button, state.state, state.x, state.y, state.previousX, state.previousY};
}

TEST(MouseState, StartsWithTheLeftButtonUpAtTheOrigin) {
    // In GLUT's numbering button 0 is the left one and state 1 is up.
    EXPECT_EQ(Fields(MouseState()), (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

TEST(MouseState, FieldsFollowTheConstructorsOrder) {
    // offsetof is only guaranteed to work for standard-layout types, so this check backs the ones
    // below.
    static_assert(std::is_standard_layout_v<MouseState>);
    static_assert(offsetof(MouseState, button) < offsetof(MouseState, state));
    static_assert(offsetof(MouseState, state) < offsetof(MouseState, x));
    static_assert(offsetof(MouseState, x) < offsetof(MouseState, y));
    static_assert(offsetof(MouseState, y) < offsetof(MouseState, previousX));
    static_assert(offsetof(MouseState, previousX) < offsetof(MouseState, previousY));
    // Six different values, so any two swapped fields would show.
    EXPECT_EQ(Fields(MouseState(2, 0, 31, 47, 12, 9)), (std::vector<int>{2, 0, 31, 47, 12, 9}));
}

TEST(MouseState, CopiesEveryField) {
    const MouseState original(1, 0, 5, 6, 7, 8);
    const MouseState copy(original);
    EXPECT_EQ(Fields(copy), Fields(original));

    MouseState assigned;
    MouseState& result = (assigned = original);
    EXPECT_EQ(&result, &assigned);
    EXPECT_EQ(Fields(assigned), Fields(original));
}

// Shift is off unless given, and copies carry it.
TEST(MouseState, KeepsShift) {
    EXPECT_FALSE(MouseState().shift);
    EXPECT_FALSE(MouseState(0, 0, 1, 2, 3, 4).shift);
    const MouseState shifted(0, 0, 1, 2, 3, 4, true);
    EXPECT_TRUE(MouseState(shifted).shift);
    MouseState assigned;
    assigned = shifted;
    EXPECT_TRUE(assigned.shift);
}

TEST(MouseState, AssignmentToItselfLeavesItUntouched) {
    MouseState state(2, 1, 100, 200, 90, 190);
    // The reference gives a self-assignment without the warning some compilers issue for state =
    // state.
    MouseState& alias = state;
    state = alias;
    EXPECT_EQ(Fields(state), (std::vector<int>{2, 1, 100, 200, 90, 190}));
}

} // namespace
