#pragma once

#include "corvane/window/IKeyboardListener.h"
#include "corvane/window/IMenuListener.h"
#include "corvane/window/IMouseListener.h"
#include "corvane/window/IRunner.h"
#include "corvane/window/MenuEntry.h"
#include "corvane/window/MouseState.h"

#include <string>
#include <vector>

namespace GlutWrapper {

// The program's one GLUT window. Constructing it opens the window, registers the callbacks and an
// optional popup menu on the right button, runs runner->Init() once and then enters the GLUT main
// loop, so the constructor never returns. The listeners are borrowed and must outlive the process'
// main loop; a null menu, mouse or keyboard listener leaves that part out, and so does an empty
// entry list for the menu (freeglut cannot show a menu without entries). With idle set, frames
// are also driven from GLUT's idle callback for as long as the runner needs them
// (IRunner::NeedsFrame); then the window waits for the next event, and the time it waited does
// not count as frame time. Otherwise only display events make frames. The mouse wheel's notches
// go to IMouseListener::MouseWheel (with Ctrl held, to ControlWheel), keys without a character to
// IKeyboardListener::SpecialKeyPressed.
// All state is class-static: there is one Window per process.
class Window {
public:
    Window(int argc, char** argv, int x, int y, int width, int height, const std::string& title,
           IRunner* runner, const std::vector<MenuEntry>& menuEntries, IMenuListener* menuListener,
           IMouseListener* mouseListener, IKeyboardListener* keyboardListener, bool idle);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Connects to the display (glutInit, with GLUT's options from argv) unless that was done
    // already, so that a program can fail without a display before slow work of its own; freeglut
    // ends the process with one line when there is none.
    static void OpenDisplay(int argc, char** argv);

    // Ends the main loop once the current event is handled; the process then exits with status 0,
    // as when the window is closed.
    static void LeaveMainLoop();

private:
    static void SetUp(int argc, char** argv, int x, int y, int width, int height,
                      const std::string& title, IRunner* runner,
                      const std::vector<MenuEntry>& menuEntries, IMenuListener* menuListener,
                      IMouseListener* mouseListener, IKeyboardListener* keyboardListener,
                      bool idle);
    static void CreateMenu(const std::vector<MenuEntry>& menuEntries);
    static void MovePointer(int x, int y);

    static void DisplayCallback();
    static void IdleCallback();
    static void Wake();
    static void WakeTimer(int value);
    static void SpecialCallback(int key, int x, int y);
    static void ReshapeCallback(int width, int height);
    static void MenuCallback(int value);
    static void KeyboardCallback(unsigned char key, int x, int y);
    static void MouseCallback(int button, int state, int x, int y);
    static void MotionCallback(int x, int y);
    static void PassiveMotionCallback(int x, int y);

    static IRunner* m_runner;
    static IMenuListener* m_menuListener;
    static IKeyboardListener* m_keyboardListener;
    static IMouseListener* m_mouseListener;
    static int m_lastTime;
    static bool m_idle;
    static bool m_waiting;
    static int m_waitingSince;
    static MouseState m_mouseState;
};

} // namespace GlutWrapper
