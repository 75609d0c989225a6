#pragma once

#include <pybind11/numpy.h>

#include <vector>

namespace Corvane {

// Between the renderer's frames (8-bit RGB, bottom row first, as OpenGL reads them) and Python's
// pictures (uint8 [row, column, RGBA], top row first, opaque).
class FrameConversion {
public:
    static pybind11::array_t<unsigned char> ToPicture(const std::vector<unsigned char>& rgb,
                                                      int width, int height);
    // Throws std::invalid_argument unless picture is (height, width, 3 or 4) of uint8.
    static std::vector<unsigned char> ToFrame(const pybind11::array& picture, int& width,
                                              int& height);
};

} // namespace Corvane
