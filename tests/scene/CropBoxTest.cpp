/*
 * Checks a box cut out of a volume, held as fractions from 0 to 1 along three axes. The tests go
 * from text to box, through refused input and dragged faces, to positions in the volume and back
 * to text. Most of them walk a table and stream the row into the failure message, so a broken row
 * can be told from its neighbours. Parsing and direct construction both report bad ends as
 * std::invalid_argument, which is what the refusal tests rely on.
 */
#include "SceneExpectations.h"

#include "corvane/scene/CropBox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Corvane {
namespace {

using SceneTest::ExpectVectorNear;
using Fractions = CropBox::Fractions;

// Each axis is written lower:upper, with commas between the axes. The ends are compared exactly,
// so parsing has to round a decimal to the same float as the compiler does for the literal. A
// missing leading zero (.1) and an exponent (1e-1) are both accepted.
TEST(CropBox, ParsesSixFractions) {
    const struct {
        const char* text;
        Fractions lower;
        Fractions upper;
    } rows[] = {
        {"0:1,0:1,0:1", {0, 0, 0}, {1, 1, 1}},
        {"0:0.5,0:1,0:1", {0, 0, 0}, {0.5f, 1, 1}},
        {"0.25:0.75,.1:.9,0.5:1", {0.25f, 0.1f, 0.5f}, {0.75f, 0.9f, 1}},
        {"0:1e-1,0.0:1.0,0.999:1", {0, 0, 0.999f}, {0.1f, 1, 1}},
    };
    for (const auto& row : rows) {
        const CropBox box = CropBox::Parse(row.text);
        EXPECT_EQ(box.Lower(), row.lower) << row.text;
        EXPECT_EQ(box.Upper(), row.upper) << row.text;
    }
    // One end short of its limit, here 0.99 on the third axis, is enough for the box not to be
    // whole.
    EXPECT_TRUE(CropBox::Parse("0:1,0:1,0:1").IsWhole());
    EXPECT_FALSE(CropBox::Parse("0:1,0:1,0:0.99").IsWhole());
}

// Not six numbers, outside 0 to 1, or empty along an axis: one line that names the fault.
TEST(CropBox, RefusesBadBoxesInOneLine) {
    // The message depends on how far the text gets. nan, inf and 1.5 are read as numbers and then
    // fail the range check, which quotes them, while a leading sign, a space, a trailing comma or
    // the overflowing 1e400 already fails as not being six numbers.
    const struct {
        const char* text;
        const char* says;
    } rows[] = {
        {"", "six numbers"},
        {"0:1,0:1", "six numbers"},
        {"0:1,0:1,0:1,0:1", "six numbers"},
        {"0:1;0:1;0:1", "six numbers"},
        {"0:1,0:1,0:1,", "six numbers"},
        {"0:1,0:1,0:", "six numbers"},
        {"a:1,0:1,0:1", "six numbers"},
        {"0 :1,0:1,0:1", "six numbers"},
        {"0:1,0:1,0:1x", "six numbers"},
        {"+0:1,0:1,0:1", "six numbers"},
        {"0:nan,0:1,0:1", "nan lies outside 0 to 1"},
        {"-0.1:1,0:1,0:1", "six numbers"},
        {"0:1.5,0:1,0:1", "1.5 lies outside 0 to 1"},
        {"0:1,0:1,0:1e400", "six numbers"},
        {"0:1,0:inf,0:1", "inf lies outside 0 to 1"},
        {"0.5:0.5,0:1,0:1", "empty from right to left"},
        {"0:1,0.7:0.2,0:1", "empty from front to back"},
        {"0:1,0:1,1:1", "empty from head to feet"},
    };
    for (const auto& row : rows) {
        try {
            CropBox::Parse(row.text);
            // Reached only when Parse returns, because a throw jumps straight to the handler.
            ADD_FAILURE() << "accepted '" << row.text << "'";
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(row.says), std::string::npos) << row.text << ": " << message;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(message.rfind("--crop", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The constructor applies the range and emptiness rules without any text involved: 0.5 to 0.5 is
// empty, 0.5 to 0.51 is not.
TEST(CropBox, RefusesBadEndsFromElsewhereToo) {
    EXPECT_THROW(CropBox({0, 0, 0}, {1, 1, 1.5f}), std::invalid_argument);
    EXPECT_THROW(CropBox({0, 0.5f, 0}, {1, 0.5f, 1}), std::invalid_argument);
    EXPECT_NO_THROW(CropBox({0, 0.5f, 0}, {1, 0.51f, 1}));
}

// A face moves within 0 to 1 and stops short of the opposite one; a face already nearer than
// that (a box given so thin) stays where it is rather than jump back.
TEST(CropBox, FacesNeverCross) {
    // This gap limits moves, not construction: the rows that start at 0.5 to 0.502 are thinner
    // than it and still make a valid box.
    const float thinnest = CropBox::ThinnestRun;
    const struct {
        float lower;
        float upper;
        bool upperFace;
        float to;
        float expectedLower;
        float expectedUpper;
    } rows[] = {
        {0.2f, 0.8f, false, 0.3f, 0.3f, 0.8f},
        {0.2f, 0.8f, false, 0.79f, 0.8f - thinnest, 0.8f},
        {0.2f, 0.8f, false, 2.0f, 0.8f - thinnest, 0.8f},
        {0.2f, 0.8f, false, -1.0f, 0.0f, 0.8f},
        {0.2f, 0.8f, true, 0.5f, 0.2f, 0.5f},
        {0.2f, 0.8f, true, 0.1f, 0.2f, 0.2f + thinnest},
        {0.2f, 0.8f, true, 1.5f, 0.2f, 1.0f},
        {0.5f, 0.502f, true, 0.4f, 0.5f, 0.502f},
        {0.5f, 0.502f, false, 0.6f, 0.5f, 0.502f},
        {0.5f, 0.502f, false, 0.4f, 0.4f, 0.502f},
    };
    for (const auto& row : rows) {
        for (int axis = 0; axis < CropBox::AxisCount; ++axis) {
            Fractions lower{0, 0, 0};
            Fractions upper{1, 1, 1};
            lower[axis] = row.lower;
            upper[axis] = row.upper;
            CropBox box(lower, upper);
            // Faces are numbered in pairs, the lower one even and the upper one odd, so the upper
            // face of axis 2 is 2 * 2 + 1 = 5.
            const int face = 2 * axis + (row.upperFace ? 1 : 0);
            box.MoveFace(face, row.to);
            const std::string what = "face " + std::to_string(face) + " of " +
                                     std::to_string(row.lower) + ":" + std::to_string(row.upper) +
                                     " to " + std::to_string(row.to);
            EXPECT_FLOAT_EQ(box.Lower()[axis], row.expectedLower) << what;
            EXPECT_FLOAT_EQ(box.Upper()[axis], row.expectedUpper) << what;
            // Reading a face has to use the same numbering as moving it.
            EXPECT_EQ(box.FaceFraction(face),
                      row.upperFace ? box.Upper()[axis] : box.Lower()[axis]);
            for (int other = 0; other < CropBox::AxisCount; ++other) {
                if (other != axis) {
                    EXPECT_EQ(box.Lower()[other], 0.0f) << what;
                    EXPECT_EQ(box.Upper()[other], 1.0f) << what;
                }
            }
        }
    }
}

// The first axis runs from the patient's right to the left, against the volume's x; the others
// along y and z. The box lies within the volume's own box.
TEST(CropBox, ModelBoxFollowsTheViewersAxesWithinTheVolumesBox) {
    // Worked through: x is mirrored, so 0 to 0.5 from the right becomes 1 - 0.5 = 0.5 to 1 - 0 =
    // 1. Along y the lower end is 0.1 + 0.25 * 0.8 = 0.3, and z runs from 0.2 + 0.5 * 0.4 = 0.4 to
    // 0.2 + 0.75 * 0.4 = 0.5.
    const CropBox box({0.0f, 0.25f, 0.5f}, {0.5f, 1.0f, 0.75f});
    const Vector3 volumeMin(0.0f, 0.1f, 0.2f);
    const Vector3 volumeMax(1.0f, 0.9f, 0.6f);
    ExpectVectorNear(box.ModelMin(volumeMin, volumeMax), Vector3(0.5f, 0.3f, 0.4f), 1e-6f, "min");
    ExpectVectorNear(box.ModelMax(volumeMin, volumeMax), Vector3(1.0f, 0.9f, 0.5f), 1e-6f, "max");
    const CropBox whole;
    // No tolerance here: an uncropped box has to give back the volume's own corners without
    // rounding.
    ExpectVectorNear(whole.ModelMin(volumeMin, volumeMax), volumeMin, 0.0f, "whole, min");
    ExpectVectorNear(whole.ModelMax(volumeMin, volumeMax), volumeMax, 0.0f, "whole, max");
}

// Ends at 0 or 1 are written bare and others rounded to two decimals, so 0.126 becomes 0.13. \xd7
// is the multiplication sign as a single Latin-1 byte, not UTF-8, and the space behind it ends the
// hex escape.
TEST(CropBox, TextGivesTheEndsWithTwoDecimals) {
    EXPECT_EQ(CropBox::Parse("0:0.5,0:1,0:1").Text(), "crop 0-0.50 \xd7 0-1 \xd7 0-1");
    EXPECT_EQ(CropBox::Parse("0.126:0.333,0.9:1,0:0.01").Text(),
              "crop 0.13-0.33 \xd7 0.90-1 \xd7 0-0.01");
}

} // namespace
} // namespace Corvane
