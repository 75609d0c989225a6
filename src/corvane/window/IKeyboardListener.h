#pragma once

namespace GlutWrapper {

class IKeyboardListener {
public:
    // Only the key: the pointer position GLUT reports with it is not passed on.
    virtual void KeyPressed(unsigned char key) = 0;
    virtual ~IKeyboardListener() = 0;
};

} // namespace GlutWrapper
