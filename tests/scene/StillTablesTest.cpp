#include "corvane/scene/StillTables.h"
#include "corvane/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {
namespace {

const int Entries = StillTables::Entries;

const TransferTable StillOnes[] = {TransferTable::Skin, TransferTable::Bone,
                                   TransferTable::SkinOverBone, TransferTable::SoftTissue};

struct Window {
    int min;
    int max;
};

// The default, one the middle drag shifted, a narrow and a wide one, one whose lower end the
// drags took below 0, the narrowest.
const Window Windows[] = {{50, 255}, {20, 225}, {110, 140}, {26, 255}, {-1, 210}, {152, 153}};

std::vector<float> TableOf(TransferTable table, Window window) {
    std::vector<float> entries(4 * Entries, -1.0f);
    StillTables::Write(table, window.min, window.max, entries.data());
    return entries;
}

float Alpha(const std::vector<float>& table, int entry) {
    return table[static_cast<std::size_t>(4 * entry + 3)];
}

std::string Describe(TransferTable table, Window window) {
    return StillTables::Name(table) + " in window " + std::to_string(window.min) + ".." +
           std::to_string(window.max);
}

TEST(StillTables, NothingOutsideTheWindowShowsAndSomethingInsideDoes) {
    for (const TransferTable table : StillOnes) {
        for (const Window window : Windows) {
            const std::vector<float> entries = TableOf(table, window);
            int shown = 0;
            for (int entry = 0; entry < Entries; ++entry) {
                const float alpha = Alpha(entries, entry);
                ASSERT_GE(alpha, 0.0f) << Describe(table, window) << ", entry " << entry;
                ASSERT_LE(alpha, 1.0f) << Describe(table, window) << ", entry " << entry;
                if (entry < window.min || entry > window.max) {
                    ASSERT_EQ(alpha, 0.0f) << Describe(table, window) << ", entry " << entry;
                }
                shown += alpha > 0.0f ? 1 : 0;
            }
            // The narrowest window holds only its two ends, where soft tissue has faded out.
            if (window.max - window.min > 1) {
                EXPECT_GT(shown, 0) << Describe(table, window);
            }
        }
    }
}

// Moving the window by some densities moves the whole table with it.
TEST(StillTables, AShiftedWindowShiftsTheTable) {
    const int shift = 30;
    for (const TransferTable table : StillOnes) {
        const std::vector<float> low = TableOf(table, {20, 225});
        const std::vector<float> high = TableOf(table, {20 + shift, 225 + shift});
        for (int entry = 0; entry + shift < Entries; ++entry) {
            for (int channel = 0; channel < 4; ++channel) {
                ASSERT_EQ(low[static_cast<std::size_t>(4 * entry + channel)],
                          high[static_cast<std::size_t>(4 * (entry + shift) + channel)])
                    << StillTables::Name(table) << ", entry " << entry << ", channel " << channel;
            }
        }
    }
}

// The head phantom's densities in the default window: air 0..5, fat 68, muscle 96, brain 104 to
// 116, skin 118, bone 228 to 247, and a saturated 255.
TEST(StillTables, AnatomyInTheDefaultWindow) {
    const struct {
        TransferTable table;
        int density;
        float lowest;
        float highest;
    } rows[] = {
        {TransferTable::Skin, 5, 0.0f, 0.0f},
        {TransferTable::Skin, 118, 1.0f, 1.0f},
        {TransferTable::Skin, 240, 1.0f, 1.0f},
        {TransferTable::Bone, 118, 0.0f, 0.0f},
        {TransferTable::Bone, 180, 0.0f, 0.0f},
        {TransferTable::Bone, 228, 1.0f, 1.0f},
        {TransferTable::Bone, 255, 1.0f, 1.0f},
        {TransferTable::SkinOverBone, 5, 0.0f, 0.0f},
        {TransferTable::SkinOverBone, 68, 0.05f, 0.2f},
        {TransferTable::SkinOverBone, 110, 0.0f, 0.0f},
        {TransferTable::SkinOverBone, 240, 1.0f, 1.0f},
        {TransferTable::SoftTissue, 5, 0.0f, 0.0f},
        {TransferTable::SoftTissue, 68, 0.01f, 0.1f},
        {TransferTable::SoftTissue, 110, 0.2f, 0.3f},
        {TransferTable::SoftTissue, 240, 0.0f, 0.0f},
    };
    for (const auto& row : rows) {
        const std::vector<float> entries = TableOf(row.table, {50, 255});
        const float alpha = Alpha(entries, row.density);
        EXPECT_GE(alpha, row.lowest) << StillTables::Name(row.table) << " at " << row.density;
        EXPECT_LE(alpha, row.highest) << StillTables::Name(row.table) << " at " << row.density;
    }
    const std::vector<float> soft = TableOf(TransferTable::SoftTissue, {50, 255});
    EXPECT_LT(Alpha(soft, 68), Alpha(soft, 96)) << "fat is fainter than muscle";
}

TEST(StillTables, ColoursReadAsAnatomy) {
    const std::vector<float> skin = TableOf(TransferTable::Skin, {50, 255});
    const std::vector<float> bone = TableOf(TransferTable::Bone, {50, 255});
    const std::vector<float> soft = TableOf(TransferTable::SoftTissue, {50, 255});
    const auto rgb = [](const std::vector<float>& table, int entry) {
        return std::vector<float>(table.begin() + 4 * entry, table.begin() + 4 * entry + 3);
    };
    const std::vector<float> skinColour = rgb(skin, 118);
    EXPECT_GT(skinColour[0], skinColour[1]);
    EXPECT_GT(skinColour[1], skinColour[2]);
    for (const float channel : rgb(bone, 240)) {
        EXPECT_GT(channel, 0.8f) << "bone is nearly white";
    }
    const std::vector<float> muscle = rgb(soft, 120);
    EXPECT_GT(muscle[0], 2.0f * muscle[1]) << "muscle is red";
}

// Outside the window an entry has no opacity but the colour of the window's nearest end, so the
// texture's blending of neighbours does not darken the edges.
TEST(StillTables, EntriesOutsideTheWindowTakeTheColourOfItsNearestEnd) {
    const std::vector<float> bone = TableOf(TransferTable::Bone, {60, 200});
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(bone[4 * 10 + channel], bone[4 * 60 + channel]);
        EXPECT_EQ(bone[4 * 250 + channel], bone[4 * 200 + channel]);
    }
}

// The points are the tables' own bends and steps: laid over a whole-entry window of a fine table,
// they give back every entry the entries' own arithmetic writes, inside the window and out.
TEST(StillTables, ThePointsGiveBackTheTableAtEveryEntryOfAFineOne) {
    // 4096 entries whose values are their indices.
    const ValueMapping indices(2, 0.0, 65535.0 / 16.0, "");
    const int count = indices.Entries();
    const Window windows[] = {{800, 4080}, {37, 3001}, {2000, 2101}, {0, count - 1}};
    for (const TransferTable table : StillOnes) {
        for (const Window window : windows) {
            std::vector<float> entries(4 * static_cast<std::size_t>(count));
            StillTables::Write(table, window.min, window.max, count, entries.data());
            const std::optional<PointTable> points =
                StillTables::Points(table, window.min, window.max);
            ASSERT_TRUE(points);
            EXPECT_EQ(points->Name(), StillTables::Name(table));
            std::vector<float> again(entries.size());
            points->WriteEntries(indices, again.data());
            for (std::size_t index = 0; index < entries.size(); ++index) {
                // Float rounding of the fraction of the window, times the steepest slope.
                ASSERT_NEAR(again[index], entries[index], 2e-6f)
                    << Describe(table, {window.min, window.max}) << ", entry " << index / 4
                    << ", channel " << index % 4;
            }
        }
    }
}

// Laid over a scan's values, a table keeps its last colour and opacity above the window when asked
// to (bone and skin stay solid to the top of the range; soft tissue, faded out at its upper end,
// stays out), and hides what lies above otherwise; below the window nothing shows either way.
TEST(StillTables, AboveTheWindowATableHidesOrKeepsItsUpperEnd) {
    const double low = -704.7;
    const double high = 505.9;
    const struct {
        TransferTable table;
        float keptOpacity;
    } cases[] = {
        {TransferTable::Skin, 1.0f},
        {TransferTable::Bone, 1.0f},
        {TransferTable::SkinOverBone, 1.0f},
        {TransferTable::SoftTissue, 0.0f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(StillTables::Name(row.table));
        const PointTable hidden = *StillTables::Points(row.table, low, high);
        const PointTable kept =
            *StillTables::Points(row.table, low, high, StillTables::AboveWindow::Kept);
        for (const double above : {high + 1e-6, high + 1.0, 3071.0, 30000.0}) {
            EXPECT_EQ(hidden.At(above)[3], 0.0f) << above;
            EXPECT_EQ(kept.At(above)[3], row.keptOpacity) << above;
            EXPECT_EQ(kept.At(above), kept.At(high)) << "the upper end's colour, " << above;
        }
        for (const double below : {low, low - 1.0, -3024.0}) {
            EXPECT_EQ(hidden.At(below)[3], 0.0f) << below;
            EXPECT_EQ(kept.At(below)[3], 0.0f) << below;
        }
        // Within the window the two are the same table.
        for (double value = low; value <= high; value += 7.3) {
            EXPECT_EQ(hidden.At(value), kept.At(value)) << value;
        }
    }
}

// What the renderer gets: a CT opened by name keeps bone opaque in every entry above the window's
// upper end (506 HU), to the top of its range; the default volume's bone table stays honest.
TEST(StillTables, AScansTableStaysSolidAboveTheWindowAndTheDefaultVolumesDoesNot) {
    Scene scan;
    scan.SetValueMapping(ValueMapping(2, -1024.0, 3071.0, "HU"));
    scan.SetStartWindow(ValueMapping(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU"));
    scan.SetStartTable(TransferTable::Bone);
    const float* scanTable = scan.BuildTransferFunction().get();
    const ValueMapping& mapping = scan.GetValueMapping();
    const int firstAbove =
        static_cast<int>(std::ceil(mapping.EntryOf(scan.GetWindowLevel().High())));
    for (int entry = firstAbove; entry < scan.TableEntries(); ++entry) {
        ASSERT_EQ(scanTable[4 * entry + 3], 1.0f) << "entry " << entry;
    }
    const int lastBelow =
        static_cast<int>(std::floor(mapping.EntryOf(scan.GetWindowLevel().Low())));
    for (int entry = 0; entry <= lastBelow; ++entry) {
        ASSERT_EQ(scanTable[4 * entry + 3], 0.0f) << "entry " << entry;
    }

    Scene defaultVolume;
    const float* defaultTable = defaultVolume.BuildTransferFunction().get();
    defaultVolume.HandleMouse(GlutWrapper::MouseState(1, 0, 400, 296, 400, 300), 0.0f);
    defaultVolume.HandleMouse(GlutWrapper::MouseState(1, 0, 396, 300, 400, 300), 0.0f);
    defaultVolume.SelectTable(TransferTable::Bone);
    ASSERT_EQ(defaultVolume.GetDensityWindowMax(), 252);
    EXPECT_EQ(defaultTable[4 * 252 + 3], 1.0f);
    for (int entry = 253; entry < Entries; ++entry) {
        EXPECT_EQ(defaultTable[4 * entry + 3], 0.0f) << "entry " << entry;
    }
}

TEST(StillTables, TheAnimatedTableAndTheProjectionHaveNoPoints) {
    EXPECT_FALSE(StillTables::Points(TransferTable::Animated, 0.0, 1.0));
    EXPECT_FALSE(StillTables::Points(TransferTable::MaximumIntensity, 0.0, 1.0));
}

TEST(StillTables, MaximumIntensityReadsNoTableAndGetsAnEmptyOne) {
    const std::vector<float> entries = TableOf(TransferTable::MaximumIntensity, {50, 255});
    for (const float value : entries) {
        ASSERT_EQ(value, 0.0f);
    }
}

} // namespace
} // namespace Corvane
