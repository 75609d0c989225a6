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
// are also driven from GLUT's idle callback; otherwise only display events make frames.
// All state is class-static: there is one Window per process.
class Window {
public:
    Window(int argc, char** argv, int x, int y, int width, int height, const std::string& title,
           IRunner* runner, const std::vector<MenuEntry>& menuEntries, IMenuListener* menuListener,
           IMouseListener* mouseListener, IKeyboardListener* keyboardListener, bool idle);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    static void SetUp(int argc, char** argv, int x, int y, int width, int height,
                      const std::string& title, IRunner* runner,
                      const std::vector<MenuEntry>& menuEntries, IMenuListener* menuListener,
                      IMouseListener* mouseListener, IKeyboardListener* keyboardListener,
                      bool idle);
    static void CreateMenu(const std::vector<MenuEntry>& menuEntries);
    static void MovePointer(int x, int y);

    static void DisplayCallback();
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
    static MouseState m_mouseState;
};

} // namespace GlutWrapper
