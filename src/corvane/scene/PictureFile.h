#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// The picture on screen saved as a PNG file named after the local time, in a directory, never
// over a file that is already there.
class PictureFile {
public:
    // corvane-YYYYMMDD-HHMMSS.png
    static std::string NameFor(const std::tm& time);
    // Writes width x height 8-bit RGB pixels, bottom row first as OpenGL reads them, to the first
    // free name of NameFor(time), then corvane-YYYYMMDD-HHMMSS-2.png, -3 and so on: two pictures
    // within one second both stay. Returns the path written. A failure throws std::runtime_error
    // with one line that says why, and leaves no file behind.
    // The picture as the bytes of a PNG file; throws std::runtime_error saying why it cannot be.
    static std::vector<unsigned char> Encode(int width, int height,
                                             const std::vector<unsigned char>& rgb);
    static std::filesystem::path Save(const std::filesystem::path& directory, const std::tm& time,
                                      int width, int height, const std::vector<unsigned char>& rgb);
};

} // namespace Corvane
