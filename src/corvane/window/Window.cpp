#include "corvane/window/Window.h"

#include "corvane/window/Assertion.h"

#include <GL/freeglut.h>

namespace GlutWrapper {

IRunner* Window::m_runner = nullptr;
IMenuListener* Window::m_menuListener = nullptr;
IKeyboardListener* Window::m_keyboardListener = nullptr;
IMouseListener* Window::m_mouseListener = nullptr;
int Window::m_lastTime = 0;
bool Window::m_idle = false;
bool Window::m_waiting = false;
int Window::m_waitingSince = 0;
MouseState Window::m_mouseState;

namespace {
constexpr float SecondsPerMillisecond = 0.001f;
// X reports the wheel as buttons 4 and 5, which GLUT numbers 3 and 4.
constexpr int WheelAwayButton = 3;
constexpr int WheelTowardsButton = 4;
// How often a waiting window asks a runner that awaits work elsewhere whether it needs a frame.
constexpr unsigned int AwaitingPollMilliseconds = 200;
} // namespace

Window::Window(int argc, char** argv, int x, int y, int width, int height, const std::string& title,
               IRunner* runner, const std::vector<MenuEntry>& menuEntries,
               IMenuListener* menuListener, IMouseListener* mouseListener,
               IKeyboardListener* keyboardListener, bool idle) {
    SetUp(argc, argv, x, y, width, height, title, runner, menuEntries, menuListener, mouseListener,
          keyboardListener, idle);
}

Window::~Window() {}

void Window::SetUp(int argc, char** argv, int x, int y, int width, int height,
                   const std::string& title, IRunner* runner,
                   const std::vector<MenuEntry>& menuEntries, IMenuListener* menuListener,
                   IMouseListener* mouseListener, IKeyboardListener* keyboardListener, bool idle) {
    GLUTWRAPPER_ASSERT(runner);
    m_runner = runner;
    m_menuListener = menuListener;
    m_keyboardListener = keyboardListener;
    m_mouseListener = mouseListener;
    m_idle = idle;

    OpenDisplay(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    glutCreateWindow(title.c_str());

    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    if (idle) {
        glutIdleFunc(IdleCallback);
    }
    if (m_keyboardListener != nullptr) {
        glutKeyboardFunc(KeyboardCallback);
        glutSpecialFunc(SpecialCallback);
    }
    if (m_mouseListener != nullptr) {
        glutMouseFunc(MouseCallback);
        glutMotionFunc(MotionCallback);
        glutPassiveMotionFunc(PassiveMotionCallback);
    }
    // freeglut sizes a menu's window from its entries; showing one without entries configures a
    // window of size 0, an X protocol error that ends the program. So an empty list attaches no
    // menu, and the right button stays with the mouse callbacks.
    if (menuListener != nullptr && !menuEntries.empty()) {
        CreateMenu(menuEntries);
    }
    glutIgnoreKeyRepeat(1);

    runner->Init();
    glutMainLoop();
}

void Window::OpenDisplay(int argc, char** argv) {
    if (glutGet(GLUT_INIT_STATE) == 0) {
        glutInit(&argc, argv);
    }
}

void Window::CreateMenu(const std::vector<MenuEntry>& menuEntries) {
    glutCreateMenu(MenuCallback);
    for (const MenuEntry& entry : menuEntries) {
        glutAddMenuEntry(entry.label.c_str(), entry.id);
    }
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void Window::DisplayCallback() {
    GLUTWRAPPER_ASSERT(m_runner);
    const int now = glutGet(GLUT_ELAPSED_TIME);
    const float elapsed = static_cast<float>(now - m_lastTime) * SecondsPerMillisecond;
    m_runner->Frame(elapsed);
    // Stored only after the frame, so the time spent drawing counts toward the next one.
    m_lastTime = now;
}

void Window::IdleCallback() {
    GLUTWRAPPER_ASSERT(m_runner);
    if (m_runner->NeedsFrame()) {
        DisplayCallback();
        return;
    }
    // No idle callback: GLUT sleeps until the next event, or the timer when work goes on
    // elsewhere.
    glutIdleFunc(nullptr);
    m_waiting = true;
    m_waitingSince = glutGet(GLUT_ELAPSED_TIME);
    if (m_runner->Awaiting()) {
        glutTimerFunc(AwaitingPollMilliseconds, WakeTimer, 0);
    }
}

void Window::WakeTimer(int) {
    Wake();
}

// Every event may give the runner something to draw; the idle callback asks it.
void Window::Wake() {
    if (!m_idle || !m_waiting) {
        return;
    }
    m_waiting = false;
    m_lastTime += glutGet(GLUT_ELAPSED_TIME) - m_waitingSince;
    glutIdleFunc(IdleCallback);
}

void Window::LeaveMainLoop() {
    glutLeaveMainLoop();
}

void Window::ReshapeCallback(int width, int height) {
    GLUTWRAPPER_ASSERT(m_runner);
    m_runner->Reshape(width, height);
    Wake();
}

void Window::MenuCallback(int value) {
    GLUTWRAPPER_ASSERT(m_menuListener);
    m_menuListener->MenuSelected(value);
    Wake();
}

void Window::KeyboardCallback(unsigned char key, int, int) {
    GLUTWRAPPER_ASSERT(m_keyboardListener);
    m_keyboardListener->KeyPressed(key);
    Wake();
}

void Window::SpecialCallback(int key, int, int) {
    GLUTWRAPPER_ASSERT(m_keyboardListener);
    m_keyboardListener->SpecialKeyPressed(key);
    Wake();
}

void Window::MovePointer(int x, int y) {
    m_mouseState.previousX = m_mouseState.x;
    m_mouseState.previousY = m_mouseState.y;
    m_mouseState.x = x;
    m_mouseState.y = y;
}

void Window::MouseCallback(int button, int state, int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    if (button == WheelAwayButton || button == WheelTowardsButton) {
        // Each notch is a press and a release; the press counts.
        if (state == GLUT_DOWN) {
            const int notches = button == WheelAwayButton ? 1 : -1;
            if ((glutGetModifiers() & GLUT_ACTIVE_CTRL) != 0) {
                m_mouseListener->ControlWheel(notches);
            } else {
                m_mouseListener->MouseWheel(notches);
            }
        }
        Wake();
        return;
    }
    MovePointer(x, y);
    m_mouseState.button = button;
    m_mouseState.state = state;
    // GLUT knows the modifiers only during button and key events, not during motion.
    if (state == GLUT_DOWN) {
        m_mouseState.shift = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
        m_mouseState.control = (glutGetModifiers() & GLUT_ACTIVE_CTRL) != 0;
    }
    m_mouseListener->MouseEvent(m_mouseState);
    Wake();
}

void Window::MotionCallback(int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    MovePointer(x, y);
    m_mouseListener->MouseEvent(m_mouseState);
    Wake();
}

void Window::PassiveMotionCallback(int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    MovePointer(x, y);
    // Keeps the last button: a listener sees which button was released before this movement.
    m_mouseState.state = GLUT_UP;
    m_mouseListener->MouseEvent(m_mouseState);
    Wake();
}

} // namespace GlutWrapper
