/*
 * Checks the values on either side of each tissue limit, once in Hounsfield units and once in
 * bytes, by comparing the share of samples counted as air, soft tissue and bone.
 */
#include "TissueFractions.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

TEST(TissueFractionsTest, HounsfieldUnitsSplitBelowMinus400AndFrom300) {
    // -1000 and -401 are air, -400 to 299 soft tissue, 300 and up bone.
    const TissueFractions fractions =
        TissueFractions::FromHounsfieldUnits({-1000, -401, -400, 0, 299, 300, 2000, 3000});
    EXPECT_DOUBLE_EQ(fractions.Air(), 2.0 / 8.0);
    EXPECT_DOUBLE_EQ(fractions.SoftTissue(), 3.0 / 8.0);
    EXPECT_DOUBLE_EQ(fractions.Bone(), 3.0 / 8.0);
}

TEST(TissueFractionsTest, BytesSplitWhereTheDefaultWindowPutsThoseUnits) {
    // -400 HU is byte 101.6, rounded to 102, and 300 HU byte 220.1, rounded to 220.
    const TissueFractions fractions = TissueFractions::FromBytes({0, 101, 102, 219, 220, 254});
    EXPECT_DOUBLE_EQ(fractions.Air(), 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(fractions.SoftTissue(), 2.0 / 6.0);
    EXPECT_DOUBLE_EQ(fractions.Bone(), 2.0 / 6.0);
}

} // namespace
} // namespace Corvane
