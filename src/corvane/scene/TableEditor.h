#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/scene/PointTable.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/window/MouseState.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// The table editor's panel along the bottom of the window and what the pointer does in it. The
// panel plots opacity (0 at the bottom, 1 at the top) over the scan's values (from the lowest to
// the highest the volume's densities stand for, widened to take in every point), over the log
// counts of the volume's densities; the colour band under it gives each point's colour. A left
// click on empty space adds a point there, in the colour the table has there, and a left drag
// moves the point it starts on. Places are window pixels from the lower-left corner; the pointer
// arrives as GLUT gives it, y down from the top.
class TableEditor {
public:
    struct Rectangle {
        int left;
        int bottom;
        int width;
        int height;

        bool Contains(float x, float y) const;
    };
    // A point in window pixels.
    using Place = std::array<float, 2>;

    static constexpr int PanelHeight = 190;
    // How near the pointer must come to a point to take it.
    static constexpr float PointReach = 7.0f;
    // What k steps through.
    static const std::array<Vector3, 8> Palette;

    TableEditor();

    // How many of the densities are each density, for Open: the volume's codes read back as
    // bytes, so that a bin of a two-byte volume spans 257 codes.
    static std::vector<std::size_t> CountDensities(const std::vector<unsigned char>& densities);
    // Opens on table, for the values the volume's codes and the entries stand for and how many
    // voxels hold each density.
    void Open(const PointTable& table, const ValueMapping& values,
              const std::vector<std::size_t>& densityCounts);
    void Close();
    bool IsOpen() const { return m_open; }
    void Resize(int width, int height);

    // Whether the event was the editor's: a left button pressed over the panel and the drag it
    // starts, and anything else over the panel. A move with no button only updates the pointer.
    // Changed tells whether it changed the table.
    bool HandleMouse(const GlutWrapper::MouseState& mouseState);
    bool Changed();
    // The point under the pointer: Delete removes it (the last stays), k gives it the palette's
    // next colour. Each returns whether the table changed.
    bool RemoveAtPointer();
    bool CycleColourAtPointer();

    const PointTable& Table() const { return *m_table; }
    const ValueMapping& Values() const { return m_values; }

    Rectangle Panel() const;
    Rectangle Plot() const;
    Rectangle Band() const;
    float XOf(double value) const;
    double ValueAt(float x) const;
    float YOf(float opacity) const;
    float OpacityAt(float y) const;
    // The point within reach of place, the nearest; none when there is none.
    std::optional<std::size_t> PointNear(const Place& place) const;
    // The point being dragged, if any.
    std::optional<std::size_t> Dragged() const { return m_dragged; }

    // What the painter draws: the points' places, the histogram's bars as the x of each
    // density's left edge, its right edge and its top (log counts, the highest at the plot's
    // top), and the texts under the band (lowest and highest value with the unit) and above the
    // plot (the table's name, and how to edit).
    std::vector<Place> PointPlaces() const;
    std::vector<std::array<float, 3>> HistogramBars() const;
    std::string LowestText() const;
    std::string HighestText() const;
    std::string TitleText() const;
    static std::string HintText();

private:
    Place PointerPlace(const GlutWrapper::MouseState& mouseState) const;
    // The value at a fractional density of CountDensities' bins.
    double BinValue(double density) const;
    void Press(const Place& place);

    bool m_open;
    int m_width;
    int m_height;
    std::optional<PointTable> m_table;
    ValueMapping m_values;
    std::vector<std::size_t> m_densityCounts;
    double m_lowest;
    double m_highest;
    bool m_leftDown;
    std::optional<std::size_t> m_dragged;
    Place m_pointer;
    bool m_changed;
};

} // namespace Corvane
