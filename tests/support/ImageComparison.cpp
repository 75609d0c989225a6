/*
 * Measures how far two pictures differ and turns the result into a test verdict with a readable
 * message. The constructor does all the measuring in one pass, gathering the maximum, the sum of
 * squares and the worst pixel. Describe only formats those stored results, and ImagesMatch holds
 * them against the caller's limits.
 */
#include "support/ImageComparison.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

double Channel(const Image::Rgb& colour, int channel) {
    return channel == 0 ? colour.red : (channel == 1 ? colour.green : colour.blue);
}

const char* ChannelName(int channel) {
    return channel == 0 ? "red" : (channel == 1 ? "green" : "blue");
}

// Colours are shown on the 0 to 255 scale but not rounded to whole levels, so 0.5 prints as 127.5.
std::string Levels(const Image::Rgb& colour) {
    std::ostringstream text;
    text.precision(4);
    text << "(" << colour.red * 255.0 << ", " << colour.green * 255.0 << ", " << colour.blue * 255.0
         << ")";
    return text.str();
}

} // namespace

// The worst position starts at -1, meaning no pixel has been compared yet; Describe relies on this
// to leave out the worst pixel.
ImageComparison::ImageComparison(const Image& actual, const Image& expected)
    : m_maxError(0.0), m_rmsError(0.0), m_comparedPixels(0), m_worstX(-1), m_worstY(-1),
      m_worstChannel(0), m_worstExpected{0, 0, 0}, m_worstActual{0, 0, 0} {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        throw std::invalid_argument("images of different sizes");
    }
    double sumOfSquares = 0.0;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            if (actual.IsIgnored(x, y) || expected.IsIgnored(x, y)) {
                continue;
            }
            ++m_comparedPixels;
            for (int channel = 0; channel < 3; ++channel) {
                const double error = std::fabs(Channel(actual.At(x, y), channel) -
                                               Channel(expected.At(x, y), channel));
                sumOfSquares += error * error;
                // The second condition lets the first compared channel set the worst pixel even
                // when its error is 0, so identical pictures still report one. Later ties do not
                // replace it.
                if (error > m_maxError || m_worstX < 0) {
                    m_maxError = error;
                    m_worstX = x;
                    m_worstY = y;
                    m_worstChannel = channel;
                    m_worstExpected = expected.At(x, y);
                    m_worstActual = actual.At(x, y);
                }
            }
        }
    }
    if (m_comparedPixels > 0) {
        // Averages over channels, not pixels: a single pixel with errors 0.3, 0 and 0 gives
        // sqrt(0.09 / 3), about 0.173.
        m_rmsError = std::sqrt(sumOfSquares / (3.0 * m_comparedPixels));
    }
}

std::string ImageComparison::Describe() const {
    std::ostringstream text;
    text.precision(4);
    text << m_comparedPixels << " pixels compared; max error " << m_maxError * 255.0
         << " levels, RMS " << m_rmsError * 255.0 << " levels";
    if (m_worstX >= 0) {
        text << "; worst pixel (" << m_worstX << ", " << m_worstY << ") in "
             << ChannelName(m_worstChannel) << ": expected " << Levels(m_worstExpected) << ", got "
             << Levels(m_worstActual);
    }
    return text.str();
}

::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, double maxError,
                                       double rmsError) {
    const ImageComparison comparison(actual, expected);
    // With nothing compared both errors are 0 and would pass any limit, so fully ignored or empty
    // pictures must fail here.
    if (comparison.ComparedPixels() == 0) {
        return ::testing::AssertionFailure() << "no pixel was compared";
    }
    // Both limits are inclusive and both must hold: the maximum catches a single bad pixel, the
    // RMS a small error spread widely.
    if (comparison.MaxError() <= maxError && comparison.RmsError() <= rmsError) {
        return ::testing::AssertionSuccess() << comparison.Describe();
    }
    return ::testing::AssertionFailure()
           << comparison.Describe() << " (allowed: max " << maxError * 255.0 << ", RMS "
           << rmsError * 255.0 << " levels)";
}

} // namespace Corvane::Testing
