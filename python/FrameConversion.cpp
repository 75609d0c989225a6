/*
 * Copies pixels between the two layouts and reverses the order of the rows in both directions.
 * ToPicture puts an alpha byte after each pixel, ToFrame drops one where it is present. Both touch
 * Python arrays, so the caller holds the interpreter lock.
 */
#include "FrameConversion.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Corvane {

namespace py = pybind11;

namespace {

const int FrameChannels = 3;
const int PictureChannels = 4;
const unsigned char Opaque = 255;

} // namespace

py::array_t<unsigned char> FrameConversion::ToPicture(const std::vector<unsigned char>& rgb,
                                                      int width, int height) {
    py::array_t<unsigned char> picture({height, width, PictureChannels});
    unsigned char* out = picture.mutable_data();
    for (int row = 0; row < height; ++row) {
        // Widened before the multiplications, so that the offset is not computed in int. With
        // height 2, row 0 of the picture starts at byte width * 3 of rgb.
        const unsigned char* in =
            rgb.data() + static_cast<std::size_t>(height - 1 - row) * width * FrameChannels;
        for (int column = 0; column < width; ++column, in += FrameChannels) {
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
            *out++ = Opaque;
        }
    }
    return picture;
}

std::vector<unsigned char> FrameConversion::ToFrame(const py::array& picture, int& width,
                                                    int& height) {
    // Contiguous rows are what the pointer steps below rely on; a sliced or transposed array is
    // copied into that order here.
    const py::array_t<unsigned char, py::array::c_style> pixels =
        py::array_t<unsigned char, py::array::c_style>::ensure(picture);
    // The type is tested on the picture as given, because ensure may already have converted
    // another one, such as bool.
    if (!pixels || picture.dtype().kind() != 'u' || picture.dtype().itemsize() != 1 ||
        pixels.ndim() != 3 ||
        (pixels.shape(2) != FrameChannels && pixels.shape(2) != PictureChannels)) {
        throw std::invalid_argument("a picture is a uint8 array of (height, width, 3 or 4)");
    }
    height = static_cast<int>(pixels.shape(0));
    width = static_cast<int>(pixels.shape(1));
    const int channels = static_cast<int>(pixels.shape(2));
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * FrameChannels);
    unsigned char* out = rgb.data();
    for (int row = 0; row < height; ++row) {
        const unsigned char* in =
            pixels.data() + static_cast<std::size_t>(height - 1 - row) * width * channels;
        for (int column = 0; column < width; ++column, in += channels) {
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
        }
    }
    return rgb;
}

} // namespace Corvane
