#pragma once

#include "support/Image.h"

#include <string>

struct _XDisplay;

namespace Corvane::Testing {

// A client connection to an X display for reading back what the screen shows, the way a
// screenshot does (the root window's contents, every window composed).
class XScreen {
public:
    explicit XScreen(const std::string& displayName);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // The rectangle at (left, top) in screen pixels as an Image, whose row 0 is the rectangle's
    // bottom row like a GL read-back of a window placed there.
    Image Capture(int left, int top, int width, int height) const;

private:
    _XDisplay* m_display;
};

} // namespace Corvane::Testing
