/*
 * Checks StructuralSimilarity on small synthetic grey pictures whose results are known beforehand:
 * equal, flat, inverted and half changed. Grey turns a function of x and y into RGB bytes, and
 * Stripes and Ramp supply the patterns that the tests compare. Further tests cover the luma
 * weights, averaging over a mask and the sizes the constructor refuses.
 */
#include "StructuralSimilarity.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace Corvane {
namespace {

const int Width = 40;
const int Height = 30;
// The constants of the definition: (0.01 * 255)^2.
const double C1 = 6.5025;

using Shade = std::function<int(int x, int y)>;

// Writes rows from the top with x fastest and three equal bytes per pixel, 3600 bytes in all.
// Shades must stay within 0 to 255, or the cast wraps them.
std::vector<unsigned char> Grey(const Shade& shade) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const auto value = static_cast<unsigned char>(shade(x, y));
            rgb.insert(rgb.end(), {value, value, value});
        }
    }
    return rgb;
}

// Two columns of 40, then two of 200, repeating every four pixels.
int Stripes(int x, int) {
    return x % 4 < 2 ? 40 : 200;
}

// Peaks at 3 * 39 + 2 * 29 = 175, so it fits a byte.
int Ramp(int x, int y) {
    return 3 * x + 2 * y;
}

TEST(StructuralSimilarityTest, IsOneForEqualPicturesAndOnlyThen) {
    EXPECT_DOUBLE_EQ(StructuralSimilarity(Grey(Stripes), Grey(Stripes), Width, Height).Mean(), 1.0);
    EXPECT_LT(StructuralSimilarity(Grey(Stripes), Grey(Ramp), Width, Height).Mean(), 0.5);
}

TEST(StructuralSimilarityTest, FlatPicturesCompareByTheirMeansAlone) {
    // Without variance the structure term is 1 and the luminance term (2ab + C1)/(a² + b² + C1).
    const double a = 100.0;
    const double b = 150.0;
    const StructuralSimilarity flat(Grey([](int, int) { return 100; }),
                                    Grey([](int, int) { return 150; }), Width, Height);
    // With these means the expected value is 30006.5025 / 32506.5025, about 0.923.
    EXPECT_NEAR(flat.Mean(), (2 * a * b + C1) / (a * a + b * b + C1), 1e-9);
}

TEST(StructuralSimilarityTest, InvertedStructureIsNegative) {
    // 240 - Stripes swaps 40 and 200, so the contrast stays the same while each light stripe meets
    // a dark one. That drives the result towards -1 rather than merely lowering it.
    const StructuralSimilarity inverted(
        Grey(Stripes), Grey([](int x, int y) { return 240 - Stripes(x, y); }), Width, Height);
    EXPECT_LT(inverted.Mean(), -0.9);
}

TEST(StructuralSimilarityTest, LumaWeighsGreenMost) {
    const unsigned char green[3] = {0, 100, 0};
    const unsigned char red[3] = {100, 0, 0};
    const unsigned char blue[3] = {0, 0, 100};
    // Only green is set, at 100, so the result shows its weight of 0.587 directly.
    EXPECT_NEAR(StructuralSimilarity::Luma(green), 58.7, 1e-9);
    EXPECT_GT(StructuralSimilarity::Luma(red), StructuralSimilarity::Luma(blue));
}

TEST(StructuralSimilarityTest, MeanWhereCountsOnlyTheChosenPixels) {
    // The right half differs; the left half's windows (11 wide) that stay clear of it are equal.
    const Shade halfChanged = [](int x, int y) {
        return x < Width / 2 ? Stripes(x, y) : Ramp(x, y);
    };
    const StructuralSimilarity similarity(Grey(Stripes), Grey(halfChanged), Width, Height);
    std::vector<bool> left(Width * Height, false);
    std::vector<bool> none(Width * Height, false);
    for (int y = 0; y < Height; ++y) {
        // The last chosen column is 14; a window centred there reaches 5 further, to column 19,
        // the last one that is still striped in both pictures.
        for (int x = 0; x < Width / 2 - 5; ++x) {
            left[static_cast<std::size_t>(y * Width + x)] = true;
        }
    }
    EXPECT_DOUBLE_EQ(similarity.MeanWhere(left), 1.0);
    EXPECT_LT(similarity.Mean(), 0.9);
    // An empty choice has no pixels to average and is expected to count as equal.
    EXPECT_DOUBLE_EQ(similarity.MeanWhere(none), 1.0);
}

TEST(StructuralSimilarityTest, RefusesPicturesOfOtherSizesOrSmallerThanTheWindow) {
    const std::vector<unsigned char> picture = Grey(Stripes);
    // Dropping three bytes removes exactly one pixel, so the length no longer matches Width *
    // Height.
    const std::vector<unsigned char> shorter(picture.begin(), picture.end() - 3);
    EXPECT_THROW(StructuralSimilarity(picture, shorter, Width, Height), std::invalid_argument);
    // The buffer does match 10 x 10, so the refusal comes from the sides being shorter than the 11
    // pixel window.
    const std::vector<unsigned char> tiny(3 * 10 * 10, 0);
    EXPECT_THROW(StructuralSimilarity(tiny, tiny, 10, 10), std::invalid_argument);
}

} // namespace
} // namespace Corvane
