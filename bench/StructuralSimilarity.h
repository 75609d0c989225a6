#pragma once

#include <vector>

namespace Corvane {

// The structural similarity (SSIM) of two pictures of one size, as Wang, Bovik, Sheikh and
// Simoncelli define it (IEEE Trans. Image Processing 13(4), 2004): on the luma (ITU-R BT.601) of
// 8-bit RGB, local means, variances and covariance under an 11 x 11 Gaussian window of standard
// deviation 1.5, with K1 = 0.01, K2 = 0.03 and L = 255. The map holds one value per pixel whose
// window lies inside the picture.
class StructuralSimilarity {
public:
    // first and second: width x height x 3 bytes. Throws std::invalid_argument when their sizes
    // differ from it or the picture is smaller than the window.
    StructuralSimilarity(const std::vector<unsigned char>& first,
                         const std::vector<unsigned char>& second, int width, int height);

    // The mean over the whole map.
    double Mean() const;
    // The mean over the map's pixels whose entry in counts (width x height, row by row) is true;
    // 1 when there are none.
    double MeanWhere(const std::vector<bool>& counts) const;

    static double Luma(const unsigned char* rgb);

private:
    std::vector<double> m_map;
    int m_width;
    int m_height;
};

} // namespace Corvane
