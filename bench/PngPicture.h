#pragma once

#include <string>
#include <vector>

namespace Corvane {

// A PNG file read as 8-bit RGB, top row first (any colour type; alpha is dropped over black).
struct PngPicture {
    // Throws std::runtime_error with one line saying why the file cannot be read.
    static PngPicture Read(const std::string& path);

    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

} // namespace Corvane
