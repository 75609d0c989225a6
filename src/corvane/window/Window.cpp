#include "corvane/window/Window.h"

#include "corvane/window/Assertion.h"

#include <GL/glut.h>

namespace GlutWrapper {

IRunner* Window::m_runner = nullptr;
IMenuListener* Window::m_menuListener = nullptr;
IKeyboardListener* Window::m_keyboardListener = nullptr;
IMouseListener* Window::m_mouseListener = nullptr;
int Window::m_lastTime = 0;
MouseState Window::m_mouseState;

namespace {
constexpr float SecondsPerMillisecond = 0.001f;
}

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

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    glutCreateWindow(title.c_str());

    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    if (idle) {
        glutIdleFunc(DisplayCallback);
    }
    if (m_keyboardListener != nullptr) {
        glutKeyboardFunc(KeyboardCallback);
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

void Window::ReshapeCallback(int width, int height) {
    GLUTWRAPPER_ASSERT(m_runner);
    m_runner->Reshape(width, height);
}

void Window::MenuCallback(int value) {
    GLUTWRAPPER_ASSERT(m_menuListener);
    m_menuListener->MenuSelected(value);
}

void Window::KeyboardCallback(unsigned char key, int, int) {
    GLUTWRAPPER_ASSERT(m_keyboardListener);
    m_keyboardListener->KeyPressed(key);
}

void Window::MovePointer(int x, int y) {
    m_mouseState.previousX = m_mouseState.x;
    m_mouseState.previousY = m_mouseState.y;
    m_mouseState.x = x;
    m_mouseState.y = y;
}

void Window::MouseCallback(int button, int state, int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    MovePointer(x, y);
    m_mouseState.button = button;
    m_mouseState.state = state;
    m_mouseListener->MouseEvent(m_mouseState);
}

void Window::MotionCallback(int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    MovePointer(x, y);
    m_mouseListener->MouseEvent(m_mouseState);
}

void Window::PassiveMotionCallback(int x, int y) {
    GLUTWRAPPER_ASSERT(m_mouseListener);
    MovePointer(x, y);
    // Keeps the last button: a listener sees which button was released before this movement.
    m_mouseState.state = GLUT_UP;
    m_mouseListener->MouseEvent(m_mouseState);
}

} // namespace GlutWrapper
