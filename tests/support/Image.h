#pragma once

#include <filesystem>
#include <vector>

namespace Corvane::Testing {

// An RGB picture in doubles (0..1 per channel), row 0 at the bottom as GL stores it. Pixels can be
// marked as ignored, for example where a computed expectation cannot say what rasterisation does
// (a silhouette edge); comparisons and means skip them.
class Image {
public:
    struct Rgb {
        double red;
        double green;
        double blue;
    };

    Image(int width, int height);

    // Reads the back buffer's rectangle (x, y from the lower-left corner) as 8-bit RGB.
    static Image FromBackBuffer(int x, int y, int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const Rgb& At(int x, int y) const;
    void Set(int x, int y, const Rgb& colour);
    void Ignore(int x, int y);
    bool IsIgnored(int x, int y) const;
    int ComparedPixelCount() const;
    // Mean of all three channels over the pixels that are not ignored.
    double MeanBrightness() const;
    // Binary PPM, top row first; handy for looking at a failing picture.
    void WritePpm(const std::filesystem::path& path) const;

private:
    std::size_t IndexOf(int x, int y) const;

    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
    std::vector<bool> m_ignored;
};

} // namespace Corvane::Testing
