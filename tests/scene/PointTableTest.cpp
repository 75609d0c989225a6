/*
 * Checks a colour and opacity table defined by points at rising values, from reading to editing.
 * At interpolates straight between the points; WriteEntries samples the table at the value a
 * ValueMapping gives each entry, as four floats with opacity last. FromEntries goes the other way,
 * and a round trip must reproduce the entries. Fault states the rule the constructor enforces by
 * throwing, and points changed by Add and Move must still pass it.
 */
#include "corvane/scene/PointTable.h"

#include "corvane/scene/StillTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

const Vector3 Red(1.0f, 0.0f, 0.0f);
const Vector3 Blue(0.0f, 0.0f, 1.0f);

// Opacity is value / 100 between the ends, and red gives way to blue at the same rate: at 25 the
// table is 0.75 red, 0.25 blue, opacity 0.25.
PointTable Ramp() {
    return PointTable("ramp", {{0.0, 0.0f, Red}, {100.0, 1.0f, Blue}});
}

TEST(PointTable, StraightBetweenPointsAndTheEndsBeyondThem) {
    const PointTable table = Ramp();
    const PointTable::Rgba middle = table.At(25.0);
    EXPECT_FLOAT_EQ(middle[0], 0.75f);
    EXPECT_FLOAT_EQ(middle[2], 0.25f);
    EXPECT_FLOAT_EQ(middle[3], 0.25f);
    EXPECT_EQ(table.At(-50.0), (PointTable::Rgba{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(table.At(500.0), (PointTable::Rgba{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(PointTable, EntriesTakeTheTableAtTheirValues) {
    // Densities 0 to 254 over -1000 to 500 HU, as a CT opened by name is shown.
    const ValueMapping values = ValueMapping::WindowedBytes(-1000.0, 500.0, 254, "HU");
    const PointTable table("ct", {{-1000.0, 0.0f, Red}, {500.0, 1.0f, Blue}});
    // Filled with -1, which no opacity can be, so a checked entry left unwritten fails.
    std::vector<float> entries(4 * 256, -1.0f);
    table.WriteEntries(values, entries.data());
    EXPECT_FLOAT_EQ(entries[3], 0.0f);
    EXPECT_NEAR(entries[4 * 127 + 3], 127.0f / 254.0f, 1e-6f);
    // Entry 254 stands for 500, the last point; entry 255 stands for a value beyond it and keeps
    // that point's opacity.
    EXPECT_FLOAT_EQ(entries[4 * 254 + 3], 1.0f);
    EXPECT_FLOAT_EQ(entries[4 * 255 + 3], 1.0f);
    EXPECT_DOUBLE_EQ(values.ValueOfEntry(127.0), -250.0);
}

TEST(PointTable, TheStillTablesComeBackFromTheirPointsAtEveryEntry) {
    const ValueMapping values = ValueMapping::WindowedBytes(-1000.0, 500.0, 254, "HU");
    for (const TransferTable still : {TransferTable::Skin, TransferTable::Bone,
                                      TransferTable::SkinOverBone, TransferTable::SoftTissue}) {
        std::vector<float> entries(4 * 256);
        StillTables::Write(still, 50, 255, entries.data());
        const PointTable table =
            PointTable::FromEntries(StillTables::Name(still), entries.data(), values);
        std::vector<float> again(4 * 256);
        table.WriteEntries(values, again.data());
        for (std::size_t index = 0; index < entries.size(); ++index) {
            ASSERT_NEAR(again[index], entries[index], 1e-5f)
                << StillTables::Name(still) << ", entry " << index / 4;
        }
        // Straight runs take no points of their own, so that the editor has few to show: a
        // bend between two entries costs the two.
        if (still != TransferTable::SoftTissue) {
            EXPECT_LE(table.Points().size(), 20u) << StillTables::Name(still);
        }
    }
}

TEST(PointTable, PointsThatMakeNoTableAreRefused) {
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Each reason is a part of the text Fault returns. Two points at one value count as not
    // rising, even with the same colour and opacity.
    const struct {
        std::vector<PointTable::Point> points;
        std::string reason;
    } cases[] = {
        {{}, "no points"},
        {{{5.0, 0.5f, Red}, {5.0, 0.5f, Red}}, "values do not rise"},
        {{{5.0, 0.5f, Red}, {4.0, 0.5f, Red}}, "values do not rise"},
        {{{notANumber, 0.5f, Red}}, "finite"},
        {{{5.0, 1.5f, Red}}, "opacity"},
        {{{5.0, 0.5f, Vector3(0.0f, -0.1f, 0.0f)}}, "colour"},
    };
    for (const auto& badCase : cases) {
        EXPECT_NE(PointTable::Fault(badCase.points).find(badCase.reason), std::string::npos)
            << badCase.reason;
        EXPECT_THROW(PointTable("x", badCase.points), std::invalid_argument) << badCase.reason;
    }
}

TEST(PointTable, EditsKeepTheValuesRisingAndOnePointAtLeast) {
    PointTable table = Ramp();
    // Add returns the index at which the point was sorted in and holds its opacity of 1.5 to 1; a
    // value already taken adds nothing.
    EXPECT_EQ(table.Add({50.0, 1.5f, Red}), std::optional<std::size_t>(1));
    EXPECT_EQ(table.Points()[1].opacity, 1.0f);
    EXPECT_EQ(table.Add({50.0, 0.5f, Red}), std::nullopt);
    // The values are now -10, 0, 50 and 100, so index 2 below is the point at 50.
    EXPECT_EQ(table.Add({-10.0, 0.5f, Red}), std::optional<std::size_t>(0));
    ASSERT_EQ(table.Points().size(), 4u);

    // A point dragged past a neighbour stops just short of it.
    table.Move(2, 500.0, -1.0f);
    EXPECT_LT(table.Points()[2].value, 100.0);
    EXPECT_GT(table.Points()[2].value, 99.999);
    EXPECT_EQ(table.Points()[2].opacity, 0.0f);
    // The first point has no neighbour below it, so its value moves the whole way.
    table.Move(0, -400.0, 0.25f);
    EXPECT_EQ(table.Points()[0].value, -400.0);
    EXPECT_TRUE(PointTable::Fault(table.Points()).empty());

    table.SetColour(1, Blue);
    EXPECT_EQ(table.Points()[1].colour.z, 1.0f);
    EXPECT_FALSE(table.Remove(9));
    while (table.Points().size() > 1) {
        EXPECT_TRUE(table.Remove(0));
    }
    // The last point stays, since Fault refuses an empty list.
    EXPECT_FALSE(table.Remove(0));
    EXPECT_EQ(table.Points().size(), 1u);
}

} // namespace
} // namespace Corvane
