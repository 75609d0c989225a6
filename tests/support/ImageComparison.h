#pragma once

#include "support/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane::Testing {

// Channel-by-channel differences between a rendered picture and an expected one of the same size.
// Pixels ignored in either picture are skipped. Errors are in channel units (1.0 = full scale;
// one 8-bit level is 1/255).
class ImageComparison {
public:
    ImageComparison(const Image& actual, const Image& expected);

    double MaxError() const { return m_maxError; }
    double RmsError() const { return m_rmsError; }
    int ComparedPixels() const { return m_comparedPixels; }
    // "worst pixel (x, y) channel green: expected ..., got ..." with the errors in levels.
    std::string Describe() const;

private:
    double m_maxError;
    double m_rmsError;
    int m_comparedPixels;
    int m_worstX;
    int m_worstY;
    int m_worstChannel;
    Image::Rgb m_worstExpected;
    Image::Rgb m_worstActual;
};

// Succeeds when no channel differs by more than maxError and the RMS difference is at most
// rmsError; the failure message describes the worst pixel. Use as
// EXPECT_TRUE(ImagesMatch(actual, expected, 3.0 / 255, 1.0 / 255)).
::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, double maxError,
                                       double rmsError);

} // namespace Corvane::Testing
