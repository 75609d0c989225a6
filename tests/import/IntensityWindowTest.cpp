/*
 * Checks how a scan value becomes a display byte through an IntensityWindow, and how such a window
 * is chosen. The first tests map values through default, named and custom windows and refuse text
 * that gives no range. The later ones build windows from data: floats go through FiniteValues into
 * FromQuantiles with 0.005 and 0.995, and Low and High are compared with ranks worked out by hand.
 * The tests share no state, so their order does not matter.
 */
#include "IntensityWindow.h"
#include "ImportError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Corvane {
namespace {

struct Mapping {
    const char* window;
    double value;
    // The rows top out at 254. In the window -100,155, which is 255 wide, 154.4 lies 254.4 above
    // the low end and gives 254; in 0.5,1.5 the value 1.0 is halfway, 127.5 of 255, and gives 128.
    int byte;
};

class IntensityWindowMappingTest : public testing::TestWithParam<Mapping> {};

TEST_P(IntensityWindowMappingTest, MapsTheValueToTheByte) {
    const Mapping& mapping = GetParam();
    const IntensityWindow window = *mapping.window == '\0' ? IntensityWindow::DefaultCt()
                                                           : IntensityWindow::Named(mapping.window);
    EXPECT_EQ(window.Map(mapping.value), mapping.byte) << mapping.value;
}

// Values inside each window, at its ends and beyond them.
INSTANTIATE_TEST_SUITE_P(
    NamedAndCustomWindows, IntensityWindowMappingTest,
    testing::Values(Mapping{"", -3000, 0}, Mapping{"", -1000, 0}, Mapping{"", -250, 127},
                    Mapping{"", 500, 254}, Mapping{"", 2000, 254}, Mapping{"", 3071, 254},
                    Mapping{"", -999, 0}, Mapping{"", -994, 1}, Mapping{"bone", -450, 0},
                    Mapping{"bone", 150, 102}, Mapping{"bone", 1050, 254}, Mapping{"soft", -160, 0},
                    Mapping{"soft", 0, 102}, Mapping{"soft", 240, 254}, Mapping{"brain", 0, 0},
                    Mapping{"brain", 16, 51}, Mapping{"brain", 80, 254},
                    Mapping{"-100,155", 0, 100}, Mapping{"-100,155", 154.4, 254},
                    Mapping{"0.5,1.5", 1.0, 128}));

TEST(IntensityWindowTest, RefusesWindowsThatAreNotRanges) {
    // Among these are an unknown name, a single number, equal and reversed ends. NaN needs its own
    // check: every ordered comparison with it is false, so a plain low >= high test would let
    // nan,5 through.
    for (const char* text : {"bones", "", "100", "100,100", "200,100", "a,b", "1,2,3", "nan,5"}) {
        EXPECT_THROW(IntensityWindow::Named(text), ImportError) << text;
    }
    EXPECT_THROW(IntensityWindow(5.0, 5.0), ImportError);
}

// The viewer's table leaves densities up to 50 and 255 transparent, shows 51 to 205 only while its
// sweep passes them and keeps 206 to 254 visible throughout.
TEST(IntensityWindowTest, DefaultCtWindowPutsTissuesWhereTheViewersTableShowsThem) {
    const IntensityWindow window = IntensityWindow::DefaultCt();
    // A step of 0.25 is exact in binary, so the loop lands on -900, -100, 100 and 300 themselves.
    // Between the bands, say at -500 or 200, any byte except 255 will do.
    for (double hounsfield = -3000.0; hounsfield <= 5000.0; hounsfield += 0.25) {
        const int byte = window.Map(hounsfield);
        ASSERT_NE(byte, 255) << hounsfield << " HU";
        if (hounsfield <= -900.0) {
            ASSERT_LE(byte, 50) << "air at " << hounsfield << " HU";
        } else if (hounsfield >= -100.0 && hounsfield <= 100.0) {
            ASSERT_GE(byte, 51) << "soft tissue at " << hounsfield << " HU";
            ASSERT_LE(byte, 205) << "soft tissue at " << hounsfield << " HU";
        } else if (hounsfield >= 300.0) {
            ASSERT_GE(byte, 206) << "bone at " << hounsfield << " HU";
        }
    }
}

TEST(IntensityWindowTest, NotANumberMapsToZero) {
    // NaN slips past the comparisons of a clamp, and converting it to an integer is undefined in
    // C++, so it needs a byte of its own.
    EXPECT_EQ(IntensityWindow::DefaultCt().Map(std::nan("")), 0);
}

std::vector<float> Ramp(std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = static_cast<float>(index);
    }
    return values;
}

TEST(IntensityWindowQuantileTest, InterpolatesBetweenOrderStatistics) {
    std::vector<float> values = Ramp(1001);
    // Order must not matter.
    std::reverse(values.begin(), values.end());
    const IntensityWindow window =
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995);
    EXPECT_DOUBLE_EQ(window.Low(), 5.0);
    EXPECT_DOUBLE_EQ(window.High(), 995.0);
}

TEST(IntensityWindowQuantileTest, IgnoresValuesThatAreNotFinite) {
    std::vector<float> values = Ramp(1001);
    values.insert(values.begin(), 500, std::numeric_limits<float>::quiet_NaN());
    values.insert(values.end(), 500, std::numeric_limits<float>::infinity());
    const IntensityWindow window =
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995);
    EXPECT_DOUBLE_EQ(window.Low(), 5.0);
    EXPECT_DOUBLE_EQ(window.High(), 995.0);
}

TEST(IntensityWindowQuantileTest, AFewHugeOutliersDoNotStretchTheWindow) {
    std::vector<float> values;
    for (int repeat = 0; repeat < 100; ++repeat) {
        const std::vector<float> ramp = Ramp(100);
        values.insert(values.end(), ramp.begin(), ramp.end());
    }
    // Ten outliers among 10010 values are 0.1 percent, less than the 0.5 percent cut at the top.
    // The high position is 0.995 * 10009 = 9958.955, and ranks 9900 to 9999 hold 99.
    values.insert(values.end(), 10, 1e30f);
    const IntensityWindow window =
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995);
    EXPECT_DOUBLE_EQ(window.Low(), 0.0);
    EXPECT_DOUBLE_EQ(window.High(), 99.0);
}

TEST(IntensityWindowQuantileTest, FindsTheQuantileInsideAVeryCrowdedNarrowRange) {
    // Two million values packed into [0, 0.2) and a million spread to a million: the low quantile
    // lies in the crowd, far below what one histogram over the full range can resolve.
    std::vector<float> values;
    values.reserve(3000000);
    for (int index = 0; index < 2000000; ++index) {
        values.push_back(static_cast<float>(index * 1e-7));
    }
    for (int index = 0; index < 1000000; ++index) {
        values.push_back(static_cast<float>(index + 1));
    }
    const IntensityWindow window =
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995);
    // The values were added in ascending order, so an index is a rank. The position is 0.005 *
    // 2999999 = 14999.995, so the low end lies 0.995 of the way from rank 14999 to rank 15000.
    const double position = 0.005 * (values.size() - 1);
    const double below = values[static_cast<std::size_t>(position)];
    const double above = values[static_cast<std::size_t>(position) + 1];
    EXPECT_DOUBLE_EQ(window.Low(), below + (position - std::floor(position)) * (above - below));
    EXPECT_NEAR(window.High(), 985000.0, 1.0);
}

TEST(IntensityWindowQuantileTest, FallsBackToTheFullRangeWhenTheQuantilesMeet) {
    // Positions 49.995 and 9949.005 both fall among the 7s, which would leave no range, so the
    // extremes are expected instead.
    std::vector<float> values(10000, 7.0f);
    values[0] = -3.0f;
    values[1] = 40.0f;
    const IntensityWindow window =
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995);
    EXPECT_DOUBLE_EQ(window.Low(), -3.0);
    EXPECT_DOUBLE_EQ(window.High(), 40.0);

    // Here the full range is empty too, and the constructor refuses equal ends, so High has to end
    // up above Low.
    const std::vector<float> constant(100, 7.0f);
    const IntensityWindow flat = IntensityWindow::FromQuantiles(
        FiniteValues(constant.data(), constant.size()), 0.005, 0.995);
    EXPECT_DOUBLE_EQ(flat.Low(), 7.0);
    EXPECT_GT(flat.High(), 7.0);
}

TEST(IntensityWindowQuantileTest, RefusesAScanWithoutAFiniteValue) {
    const std::vector<float> values(10, std::numeric_limits<float>::quiet_NaN());
    EXPECT_THROW(
        IntensityWindow::FromQuantiles(FiniteValues(values.data(), values.size()), 0.005, 0.995),
        ImportError);
}

} // namespace
} // namespace Corvane
