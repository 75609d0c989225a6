/*
 * Holds a picture as one flat vector of pixels with a parallel vector of ignore flags, both
 * addressed through IndexOf. Pictures come from the GL back buffer or are filled pixel by pixel
 * with Set. Ignored pixels keep their colour and are left out only of the count and the mean, so
 * WritePpm still shows them.
 */
#include "support/Image.h"

#include <GL/glew.h>

#include <fstream>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

unsigned char ToByte(double value) {
    const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    // Adding 0.5 rounds to the nearest level, as the cast truncates: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<unsigned char>(clamped * 255.0 + 0.5);
}

} // namespace

// The flags take their size from m_pixels, so m_pixels must stay declared before m_ignored.
Image::Image(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Rgb{0, 0, 0}),
      m_ignored(m_pixels.size(), false) {}

Image Image::FromBackBuffer(int x, int y, int width, int height) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height) * 3);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // Rows are packed without padding to match the buffer's size. With alignment 4, a row 5 pixels
    // wide would take 16 bytes instead of 15 and GL would write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    // Restored so that the read leaves the caller's pack alignment as it was.
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);

    Image image(width, height);
    for (std::size_t index = 0; index < image.m_pixels.size(); ++index) {
        image.m_pixels[index] = Rgb{bytes[3 * index] / 255.0, bytes[3 * index + 1] / 255.0,
                                    bytes[3 * index + 2] / 255.0};
    }
    return image;
}

const Image::Rgb& Image::At(int x, int y) const {
    return m_pixels[IndexOf(x, y)];
}

void Image::Set(int x, int y, const Rgb& colour) {
    m_pixels[IndexOf(x, y)] = colour;
}

void Image::Ignore(int x, int y) {
    m_ignored[IndexOf(x, y)] = true;
}

bool Image::IsIgnored(int x, int y) const {
    return m_ignored[IndexOf(x, y)];
}

int Image::ComparedPixelCount() const {
    int count = 0;
    for (const bool ignored : m_ignored) {
        count += ignored ? 0 : 1;
    }
    return count;
}

double Image::MeanBrightness() const {
    double sum = 0.0;
    int count = 0;
    for (std::size_t index = 0; index < m_pixels.size(); ++index) {
        if (!m_ignored[index]) {
            sum += m_pixels[index].red + m_pixels[index].green + m_pixels[index].blue;
            ++count;
        }
    }
    // The sum runs over three channels per pixel, hence 3 * count; with all pixels ignored the
    // mean is 0 rather than a division by zero.
    return count == 0 ? 0.0 : sum / (3.0 * count);
}

void Image::WritePpm(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << m_width << " " << m_height << "\n255\n";
    // PPM starts with the top row, which is the last one stored here.
    for (int y = m_height - 1; y >= 0; --y) {
        for (int x = 0; x < m_width; ++x) {
            const Rgb& pixel = At(x, y);
            const char bytes[3] = {static_cast<char>(ToByte(pixel.red)),
                                   static_cast<char>(ToByte(pixel.green)),
                                   static_cast<char>(ToByte(pixel.blue))};
            file.write(bytes, 3);
        }
    }
}

std::size_t Image::IndexOf(int x, int y) const {
    // Checks each coordinate by itself, since x = m_width would otherwise land on the first pixel
    // of the next row. In an image 800 wide, (5, 2) gives 2 * 800 + 5 = 1605.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        throw std::out_of_range("pixel outside the image");
    }
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(x);
}

} // namespace Corvane::Testing
