/*
 * Scores how alike two RGB pictures of one size are by comparing Gaussian-weighted local means,
 * variances and covariance of their luma. The constructor does all the heavy work and keeps one
 * score for each pixel whose window fits inside the picture; the two averaging methods only read
 * that map. The map is stored row by row without the border, so code that pairs it with
 * whole-picture data must walk the pixels in the constructor's order.
 */
#include "StructuralSimilarity.h"

#include <cmath>
#include <stdexcept>

namespace Corvane {

namespace {

const int WindowRadius = 5;
const double WindowSigma = 1.5;
const double Range = 255.0;
// With Range 255 these come to 6.5025 and 58.5225. Being positive, they keep the quotient defined
// where both pictures are black or flat.
const double C1 = (0.01 * Range) * (0.01 * Range);
const double C2 = (0.03 * Range) * (0.03 * Range);

std::vector<double> WindowWeights() {
    std::vector<double> weights(2 * WindowRadius + 1);
    double sum = 0.0;
    for (int offset = -WindowRadius; offset <= WindowRadius; ++offset) {
        const double weight = std::exp(-offset * offset / (2.0 * WindowSigma * WindowSigma));
        weights[static_cast<std::size_t>(offset + WindowRadius)] = weight;
        sum += weight;
    }
    // The weights must sum to 1 so that a flat area blurs to its own value; the variances below,
    // taken as differences of blurred values, rely on it.
    for (double& weight : weights) {
        weight /= sum;
    }
    return weights;
}

// The Gaussian-weighted mean of values around each pixel whose window lies inside; the border
// of WindowRadius pixels is left 0. Separable: rows, then columns.
std::vector<double> Blur(const std::vector<double>& values, int width, int height) {
    static const std::vector<double> weights = WindowWeights();
    std::vector<double> rows(values.size(), 0.0);
    // This pass covers the top and bottom rows too, because the column pass reads up to
    // WindowRadius rows above and below its pixel.
    for (int y = 0; y < height; ++y) {
        for (int x = WindowRadius; x < width - WindowRadius; ++x) {
            double sum = 0.0;
            for (int offset = -WindowRadius; offset <= WindowRadius; ++offset) {
                sum += weights[static_cast<std::size_t>(offset + WindowRadius)] *
                       values[static_cast<std::size_t>(y * width + x + offset)];
            }
            rows[static_cast<std::size_t>(y * width + x)] = sum;
        }
    }
    std::vector<double> blurred(values.size(), 0.0);
    for (int y = WindowRadius; y < height - WindowRadius; ++y) {
        for (int x = WindowRadius; x < width - WindowRadius; ++x) {
            double sum = 0.0;
            for (int offset = -WindowRadius; offset <= WindowRadius; ++offset) {
                sum += weights[static_cast<std::size_t>(offset + WindowRadius)] *
                       rows[static_cast<std::size_t>((y + offset) * width + x)];
            }
            blurred[static_cast<std::size_t>(y * width + x)] = sum;
        }
    }
    return blurred;
}

std::vector<double> LumaOf(const std::vector<unsigned char>& rgb) {
    std::vector<double> luma(rgb.size() / 3);
    for (std::size_t pixel = 0; pixel < luma.size(); ++pixel) {
        luma[pixel] = StructuralSimilarity::Luma(&rgb[3 * pixel]);
    }
    return luma;
}

std::vector<double> Product(const std::vector<double>& first, const std::vector<double>& second) {
    std::vector<double> product(first.size());
    for (std::size_t index = 0; index < first.size(); ++index) {
        product[index] = first[index] * second[index];
    }
    return product;
}

} // namespace

// The factors sum to 1, so luma stays within 0 to 255, the span Range assumes. Pure red (255, 0,
// 0) gives 76.245.
double StructuralSimilarity::Luma(const unsigned char* rgb) {
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

StructuralSimilarity::StructuralSimilarity(const std::vector<unsigned char>& first,
                                           const std::vector<unsigned char>& second, int width,
                                           int height)
    : m_width(width), m_height(height) {
    const std::size_t bytes =
        3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (first.size() != bytes || second.size() != bytes) {
        throw std::invalid_argument("the pictures differ in size");
    }
    // Eleven pixels a side is the least that passes, leaving one scored pixel. This keeps the map
    // from being empty, so Mean never divides by zero.
    if (width <= 2 * WindowRadius || height <= 2 * WindowRadius) {
        throw std::invalid_argument("the pictures are smaller than the window");
    }
    const std::vector<double> a = LumaOf(first);
    const std::vector<double> b = LumaOf(second);
    const std::vector<double> meanA = Blur(a, width, height);
    const std::vector<double> meanB = Blur(b, width, height);
    const std::vector<double> meanAA = Blur(Product(a, a), width, height);
    const std::vector<double> meanBB = Blur(Product(b, b), width, height);
    const std::vector<double> meanAB = Blur(Product(a, b), width, height);
    for (int y = WindowRadius; y < height - WindowRadius; ++y) {
        for (int x = WindowRadius; x < width - WindowRadius; ++x) {
            const std::size_t index = static_cast<std::size_t>(y * width + x);
            const double muA = meanA[index];
            const double muB = meanB[index];
            // Variance is the mean of the squares less the square of the mean: a local mean of 100
            // with a mean square of 10025 gives 25. Covariance follows the same pattern with the
            // product of both pictures.
            const double varianceA = meanAA[index] - muA * muA;
            const double varianceB = meanBB[index] - muB * muB;
            const double covariance = meanAB[index] - muA * muB;
            // Identical pictures score 1, since covariance then equals both variances. Flat areas
            // of 100 and 110 have no variance, so the second factors cancel and the score is
            // 22006.5 / 22106.5, about 0.995.
            m_map.push_back((2.0 * muA * muB + C1) * (2.0 * covariance + C2) /
                            ((muA * muA + muB * muB + C1) * (varianceA + varianceB + C2)));
        }
    }
}

double StructuralSimilarity::Mean() const {
    double sum = 0.0;
    for (const double value : m_map) {
        sum += value;
    }
    return sum / static_cast<double>(m_map.size());
}

// counts holds a flag for each pixel of the whole picture, row by row; flags in the border are
// ignored. The map index advances for uncounted pixels as well, to stay in step: in a picture 20
// wide, pixel (5, 6) is flag 125 but map entry 10.
double StructuralSimilarity::MeanWhere(const std::vector<bool>& counts) const {
    double sum = 0.0;
    std::size_t counted = 0;
    std::size_t index = 0;
    for (int y = WindowRadius; y < m_height - WindowRadius; ++y) {
        for (int x = WindowRadius; x < m_width - WindowRadius; ++x, ++index) {
            if (counts[static_cast<std::size_t>(y * m_width + x)]) {
                sum += m_map[index];
                ++counted;
            }
        }
    }
    // With no pixel counted the result is 1, as for identical pictures, instead of 0 / 0.
    return counted == 0 ? 1.0 : sum / static_cast<double>(counted);
}

} // namespace Corvane
