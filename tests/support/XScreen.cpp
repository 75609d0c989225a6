/*
 * Opens its own connection to an X server and copies part of the root window into an Image,
 * scaling each channel to 0..1 by the colour masks the server reports.
 */
#include "support/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace Corvane::Testing {

namespace {

// With mask 0x00FF00 the shift is 8 and the maximum 255, so pixel 0x336699 gives 0x66 / 255 = 0.4.
// The limit of 32 ends the loop for a zero mask, which yields 0.
double Channel(unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (shift < 32 && ((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long maximum = mask >> shift;
    return maximum == 0 ? 0.0 : static_cast<double>((pixel & mask) >> shift) / maximum;
}

} // namespace

XScreen::XScreen(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str())) {
    if (m_display == nullptr) {
        throw std::runtime_error("cannot open X display " + displayName);
    }
}

XScreen::~XScreen() {
    XCloseDisplay(m_display);
}

Image XScreen::Capture(int left, int top, int width, int height) const {
    XImage* picture = XGetImage(m_display, DefaultRootWindow(m_display), left, top,
                                static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                AllPlanes, ZPixmap);
    if (picture == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    Image image(width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(picture, column, row);
            // X counts rows from the top and Image from the bottom: with height 600, row 0 goes to
            // 599.
            image.Set(column, height - 1 - row,
                      Image::Rgb{Channel(pixel, picture->red_mask),
                                 Channel(pixel, picture->green_mask),
                                 Channel(pixel, picture->blue_mask)});
        }
    }
    // The caller owns what XGetImage returns, pixel data included.
    XDestroyImage(picture);
    return image;
}

} // namespace Corvane::Testing
