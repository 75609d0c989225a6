#pragma once

namespace GlutWrapper {

class IKeyboardListener {
public:
    // Only the key: the pointer position GLUT reports with it is not passed on.
    virtual void KeyPressed(unsigned char key) = 0;
    // Keys without a character (arrows, function keys), as GLUT's codes (GLUT_KEY_LEFT, say).
    // Ignored unless overridden.
    virtual void SpecialKeyPressed(int key);
    virtual ~IKeyboardListener() = 0;
};

} // namespace GlutWrapper
