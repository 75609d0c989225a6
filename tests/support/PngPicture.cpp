/*
 * Decodes a PNG file through libpng's simplified API, which reads the header first and then
 * converts the pixels into a buffer sized by the caller.
 */
#include "support/PngPicture.h"

#include <gtest/gtest.h>
#include <png.h>

namespace Corvane::Testing {

PngPicture PngPicture::Read(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngPicture picture;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) {
        ADD_FAILURE() << "not a PNG file: " << path << ": " << image.message;
        return picture;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it: 4 x 2 pixels in RGB need 24 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.topDownRgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.topDownRgb.data(), 0, nullptr))
        << image.message;
    return picture;
}

} // namespace Corvane::Testing
