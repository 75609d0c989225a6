/*
 * Checks that the window's interfaces work as base classes and that MenuEntry works as a value in
 * a vector. The interface properties are checked while compiling, so a violation breaks the build;
 * destruction is checked at run time with two listeners that count it.
 */
#include "corvane/window/IKeyboardListener.h"
#include "corvane/window/IMenuListener.h"
#include "corvane/window/IMouseListener.h"
#include "corvane/window/IRunner.h"
#include "corvane/window/MenuEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace {

using namespace GlutWrapper;

// Without a virtual destructor, deleting an implementation through its interface would be
// undefined behaviour.
static_assert(std::is_abstract_v<IRunner> && std::has_virtual_destructor_v<IRunner>);
static_assert(std::is_abstract_v<IMenuListener> && std::has_virtual_destructor_v<IMenuListener>);
static_assert(std::is_abstract_v<IMouseListener> && std::has_virtual_destructor_v<IMouseListener>);
static_assert(std::is_abstract_v<IKeyboardListener> &&
              std::has_virtual_destructor_v<IKeyboardListener>);

// Adds one to the test's counter when destroyed. MenuSelected is overridden only to make the class
// concrete.
class CountingMenuListener : public IMenuListener {
public:
    explicit CountingMenuListener(int& destroyed) : m_destroyed(destroyed) {}
    ~CountingMenuListener() override { ++m_destroyed; }
    void MenuSelected(int) override {}

private:
    // A reference, so the counter has to outlive the listener, whose destructor writes to it.
    int& m_destroyed;
};

class CountingKeyboardListener : public IKeyboardListener {
public:
    explicit CountingKeyboardListener(int& destroyed) : m_destroyed(destroyed) {}
    ~CountingKeyboardListener() override { ++m_destroyed; }
    void KeyPressed(unsigned char) override {}

private:
    int& m_destroyed;
};

// The abstract destructors still have bodies, so destroying through an interface runs the whole
// chain and links.
TEST(ListenerInterfaces, DestroyingThroughTheInterfaceRunsTheImplementationsDestructor) {
    int destroyed = 0;
    // The pointer has the interface's type, so reset() deletes through the base class. Each
    // listener adds one: 0 + 1 + 1 = 2.
    std::unique_ptr<IMenuListener>(new CountingMenuListener(destroyed)).reset();
    std::unique_ptr<IKeyboardListener>(new CountingKeyboardListener(destroyed)).reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(MenuEntry, KeepsLabelAndIdThroughAVector) {
    std::vector<MenuEntry> entries;
    entries.emplace_back("Increase Step", 0);
    // Growing the vector may relocate the first entry, and the whole vector is copied next, so
    // both fields have to survive each step.
    entries.push_back(MenuEntry("Pause", 7));
    const std::vector<MenuEntry> copy = entries;
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].label, "Increase Step");
    EXPECT_EQ(copy[0].id, 0);
    EXPECT_EQ(copy[1].label, "Pause");
    EXPECT_EQ(copy[1].id, 7);
}

} // namespace
