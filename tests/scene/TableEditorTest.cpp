#include "corvane/scene/TableEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Corvane {
namespace {

const int Width = 800;
const int Height = 600;
const Vector3 Grey(0.5f, 0.5f, 0.5f);
const Vector3 White(1.0f, 1.0f, 1.0f);

// GLUT's buttons and states.
const int Left = 0;
const int Middle = 1;
const int Down = 0;
const int Up = 1;

// The default volume's entries: value d for density d.
TableEditor Opened(const PointTable& table,
                   const std::vector<std::size_t>& counts = std::vector<std::size_t>(256, 1)) {
    TableEditor editor;
    editor.Resize(Width, Height);
    editor.Open(table, ValueMapping(), counts);
    return editor;
}

PointTable TwoPoints() {
    return PointTable("two", {{50.0, 0.0f, Grey}, {200.0, 1.0f, White}});
}

// An event at window pixel (x, y) from the lower-left corner, as GLUT reports it: y down.
GlutWrapper::MouseState At(int button, int state, float x, float y) {
    const int pointerX = static_cast<int>(std::lround(x));
    const int pointerY = Height - static_cast<int>(std::lround(y));
    return GlutWrapper::MouseState(button, state, pointerX, pointerY, pointerX, pointerY);
}

TEST(TableEditor, ThePanelRunsAlongTheBottomWithThePlotOverTheBand) {
    TableEditor editor = Opened(TwoPoints());
    const TableEditor::Rectangle panel = editor.Panel();
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.bottom, 0);
    EXPECT_EQ(panel.width, Width);
    EXPECT_EQ(panel.height, TableEditor::PanelHeight);
    const TableEditor::Rectangle plot = editor.Plot();
    const TableEditor::Rectangle band = editor.Band();
    EXPECT_GE(band.bottom, panel.bottom);
    EXPECT_LE(band.bottom + band.height, plot.bottom);
    EXPECT_LE(plot.bottom + plot.height, panel.height);
    EXPECT_GT(plot.height, 100);
    editor.Resize(300, 200);
    EXPECT_EQ(editor.Panel().height, 100);

    // The plot spans the entries' values, widened to take in every point.
    EXPECT_FLOAT_EQ(Opened(TwoPoints()).XOf(0.0), static_cast<float>(plot.left));
    EXPECT_FLOAT_EQ(Opened(TwoPoints()).XOf(255.0), static_cast<float>(plot.left + plot.width));
    const TableEditor wide =
        Opened(PointTable("wide", {{-100.0, 0.0f, Grey}, {1000.0, 1.0f, Grey}}));
    EXPECT_FLOAT_EQ(wide.XOf(1000.0), static_cast<float>(plot.left + plot.width));
    EXPECT_NEAR(wide.ValueAt(wide.XOf(321.5)), 321.5, 1e-3);
    EXPECT_NEAR(wide.OpacityAt(wide.YOf(0.25f)), 0.25f, 1e-6f);
}

TEST(TableEditor, AClickOnEmptySpaceAddsAPointInTheTablesColourThere) {
    TableEditor editor = Opened(TwoPoints());
    const float x = editor.XOf(125.0);
    const float y = editor.YOf(0.75f);
    EXPECT_TRUE(editor.HandleMouse(At(Left, Down, x, y)));
    EXPECT_TRUE(editor.Changed());
    EXPECT_FALSE(editor.Changed());
    EXPECT_TRUE(editor.HandleMouse(At(Left, Up, x, y)));
    ASSERT_EQ(editor.Table().Points().size(), 3u);
    const PointTable::Point& added = editor.Table().Points()[1];
    EXPECT_NEAR(added.value, 125.0, 0.5);
    EXPECT_NEAR(added.opacity, 0.75f, 0.01f);
    EXPECT_NEAR(added.colour.x, 0.75f, 0.01f);

    // A click on the band or the title adds nothing.
    editor.HandleMouse(At(Left, Down, x, static_cast<float>(editor.Band().bottom + 2)));
    editor.HandleMouse(At(Left, Up, x, static_cast<float>(editor.Band().bottom + 2)));
    EXPECT_EQ(editor.Table().Points().size(), 3u);
    EXPECT_FALSE(editor.Changed());
}

TEST(TableEditor, ADragMovesThePointItStartsOnBetweenItsNeighbours) {
    TableEditor editor = Opened(
        PointTable("three", {{50.0, 0.0f, Grey}, {100.0, 0.5f, Grey}, {200.0, 1.0f, White}}));
    const std::vector<TableEditor::Place> places = editor.PointPlaces();
    // Within reach, not on it: still the point's.
    EXPECT_TRUE(editor.HandleMouse(At(Left, Down, places[1][0] + 3.0f, places[1][1] - 3.0f)));
    EXPECT_EQ(editor.Dragged(), std::optional<std::size_t>(1));
    EXPECT_TRUE(editor.HandleMouse(At(Left, Down, editor.XOf(150.0), editor.YOf(0.2f))));
    EXPECT_TRUE(editor.Changed());
    EXPECT_NEAR(editor.Table().Points()[1].value, 150.0, 0.5);
    EXPECT_NEAR(editor.Table().Points()[1].opacity, 0.2f, 0.01f);
    // Past the next point and above the plot: it stops short of the one and at opacity 1.
    EXPECT_TRUE(editor.HandleMouse(At(Left, Down, editor.XOf(250.0), 580.0f)));
    EXPECT_LT(editor.Table().Points()[1].value, 200.0);
    EXPECT_GT(editor.Table().Points()[1].value, 199.0);
    EXPECT_EQ(editor.Table().Points()[1].opacity, 1.0f);
    // Beyond the panel the drag goes on; the release ends it.
    EXPECT_TRUE(editor.HandleMouse(At(Left, Down, editor.XOf(60.0), 400.0f)));
    EXPECT_TRUE(editor.HandleMouse(At(Left, Up, editor.XOf(60.0), 400.0f)));
    EXPECT_FALSE(editor.Dragged());
    EXPECT_EQ(editor.Table().Points().size(), 3u);
    EXPECT_TRUE(PointTable::Fault(editor.Table().Points()).empty());
}

TEST(TableEditor, WhatHappensOutsideThePanelIsNotTheEditors) {
    TableEditor editor = Opened(TwoPoints());
    EXPECT_FALSE(editor.HandleMouse(At(Left, Down, 400.0f, 400.0f)));
    // A drag that began above the panel stays the view's when it crosses it.
    EXPECT_FALSE(editor.HandleMouse(At(Left, Down, editor.XOf(125.0), editor.YOf(0.5f))));
    EXPECT_FALSE(editor.HandleMouse(At(Left, Up, editor.XOf(125.0), editor.YOf(0.5f))));
    // Other buttons over the panel are taken and do nothing.
    EXPECT_TRUE(editor.HandleMouse(At(Middle, Down, editor.XOf(125.0), editor.YOf(0.5f))));
    EXPECT_EQ(editor.Table().Points().size(), 2u);
    EXPECT_FALSE(editor.Changed());
    editor.Close();
    EXPECT_FALSE(editor.HandleMouse(At(Left, Down, editor.XOf(125.0), editor.YOf(0.5f))));
}

TEST(TableEditor, DeleteAndKActOnThePointUnderThePointer) {
    TableEditor editor = Opened(TwoPoints());
    const std::vector<TableEditor::Place> places = editor.PointPlaces();
    // A move with no button down only tells where the pointer is.
    EXPECT_FALSE(editor.HandleMouse(At(Left, Up, 400.0f, editor.YOf(0.5f))));
    EXPECT_FALSE(editor.RemoveAtPointer());
    EXPECT_FALSE(editor.CycleColourAtPointer());

    editor.HandleMouse(At(Left, Up, places[0][0], places[0][1]));
    // Grey is no palette colour: the palette starts over; then it steps through and wraps.
    ASSERT_TRUE(editor.CycleColourAtPointer());
    EXPECT_EQ(editor.Table().Points()[0].colour.y, TableEditor::Palette[0].y);
    for (std::size_t step = 1; step <= TableEditor::Palette.size(); ++step) {
        ASSERT_TRUE(editor.CycleColourAtPointer());
        const Vector3& expected = TableEditor::Palette[step % TableEditor::Palette.size()];
        EXPECT_EQ(editor.Table().Points()[0].colour.x, expected.x) << step;
        EXPECT_EQ(editor.Table().Points()[0].colour.z, expected.z) << step;
    }

    EXPECT_TRUE(editor.RemoveAtPointer());
    ASSERT_EQ(editor.Table().Points().size(), 1u);
    EXPECT_EQ(editor.Table().Points()[0].value, 200.0);
    const TableEditor::Place last = editor.PointPlaces()[0];
    editor.HandleMouse(At(Left, Up, last[0], last[1]));
    EXPECT_FALSE(editor.RemoveAtPointer());
}

TEST(TableEditor, TheHistogramRisesWithTheLogOfTheCounts) {
    const std::vector<std::size_t> counted = TableEditor::CountDensities({0, 7, 7, 255, 7});
    ASSERT_EQ(counted.size(), 256u);
    EXPECT_EQ(counted[0], 1u);
    EXPECT_EQ(counted[7], 3u);
    EXPECT_EQ(counted[255], 1u);
    EXPECT_EQ(counted[8], 0u);

    std::vector<std::size_t> counts(256, 0);
    counts[10] = 1000000;
    counts[100] = 999;
    counts[101] = 1;
    const TableEditor editor = Opened(TwoPoints(), counts);
    const std::vector<std::array<float, 3>> bars = editor.HistogramBars();
    ASSERT_EQ(bars.size(), 256u);
    const TableEditor::Rectangle plot = editor.Plot();
    EXPECT_FLOAT_EQ(bars[10][2], static_cast<float>(plot.bottom + plot.height));
    EXPECT_FLOAT_EQ(bars[0][2], static_cast<float>(plot.bottom));
    // log(1000) / log(1000001): half the height, though a thousandth of the count.
    EXPECT_NEAR((bars[100][2] - plot.bottom) / plot.height, 0.5f, 0.01f);
    EXPECT_LT(bars[101][2], bars[100][2]);
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        EXPECT_GE(bars[bar][0], static_cast<float>(plot.left)) << bar;
        EXPECT_LE(bars[bar][1], static_cast<float>(plot.left + plot.width)) << bar;
        EXPECT_LT(bars[bar][0], bars[bar][1]) << bar;
    }
    EXPECT_EQ(editor.LowestText(), "0");
    EXPECT_EQ(editor.HighestText(), "255");
}

// Air outside a CT is its lowest density, at the plot's left edge, and the tallest bar.
TEST(TableEditor, TheValuesTextsCarryTheScansUnit) {
    TableEditor editor;
    editor.Resize(Width, Height);
    std::vector<std::size_t> counts(256, 1);
    counts[0] = 600000;
    editor.Open(TwoPoints(), ValueMapping::WindowedBytes(-1000.0, 500.0, 254, "HU"), counts);
    EXPECT_EQ(editor.LowestText(), "-1000 HU");
    EXPECT_EQ(editor.HighestText(), "505.906 HU");
    const std::array<float, 3> air = editor.HistogramBars()[0];
    const TableEditor::Rectangle plot = editor.Plot();
    EXPECT_EQ(air[0], static_cast<float>(plot.left));
    EXPECT_GT(air[1], air[0] + 1.0f);
    EXPECT_EQ(air[2], static_cast<float>(plot.bottom + plot.height));
}

} // namespace
} // namespace Corvane
