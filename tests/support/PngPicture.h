#pragma once

#include <filesystem>
#include <vector>

namespace Corvane::Testing {

// A PNG file as 8-bit RGB, top row first as the file stores it. A file that is not a PNG is a
// test failure and an empty picture.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> topDownRgb;

    static PngPicture Read(const std::filesystem::path& path);
};

} // namespace Corvane::Testing
