#pragma once

#include "corvane/main/MovieEncoder.h"

#include <pybind11/numpy.h>

#include <string>

namespace Corvane {

// An MP4 movie made from Python's pictures one by one, written whole at the end as corvane
// render writes its movies, at the same rate.
class PictureMovie {
public:
    PictureMovie(int width, int height);

    // Throws std::invalid_argument for a picture of another size.
    void Add(const pybind11::array& picture);
    // Replaces a file that exists only when overwrite.
    void Finish(const std::string& path, bool overwrite);

private:
    int m_width;
    int m_height;
    MovieEncoder m_encoder;
};

} // namespace Corvane
