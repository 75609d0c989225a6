#pragma once

#include "corvane/scene/PointTable.h"
#include "corvane/scene/TransferTable.h"

#include <optional>
#include <string>

namespace Corvane {

// The tables that hold still, in colours that read as anatomy. Each is laid out over the density
// window, at fixed fractions of it: the default window (50 to 255) puts soft tissue from the skin
// up to about 204 and bone above, as a CT of the head maps them. Entries below the window are
// transparent, and so are those above it on the default volume file, whose window is honest:
// what lies outside never shows; on a scan opened by name what lies above shows as the window's
// upper end does (AboveWindow). Within the window entry 255 is a density like any other, so
// saturated voxels (metal, bone beyond the scan's range) show as bone. Opacities hold for one
// reference step of the march, like the animated table's.
class StillTables {
public:
    static constexpr int Entries = 256;
    // What a table laid over a scan's values shows above the window: nothing (the default volume
    // file's tables), or its last colour and opacity up to the top of the range, so that bone and
    // skin stay solid however far above the window they reach (a scan opened by name).
    enum class AboveWindow { Hidden, Kept };

    // Writes the 4 * Entries floats (RGBA per entry) of table for the window [windowMin,
    // windowMax]. The animated table is not one of these; the maximum-intensity mode gets an
    // all-transparent table, since its march reads none.
    static void Write(TransferTable table, int windowMin, int windowMax, float* entries);
    // The same for a table of count entries (a scan's), the window counted in them.
    static void Write(TransferTable table, int windowMin, int windowMax, int count, float* entries);
    // The same table as points over the window [low, high] in a scan's values: straight lines
    // between the fractions of the window where the table bends, a step from one value to the
    // next one a double holds where it jumps (the window's upper end, the two-part table's change
    // of colour). Written to the entries of any mapping, they give the table laid over that window
    // in values rather than in whole entries. Below the window nothing shows; above it as above
    // says. None for the animated table and the maximum-intensity mode, which have no points of
    // their own.
    static std::optional<PointTable> Points(TransferTable table, double low, double high,
                                            AboveWindow above = AboveWindow::Hidden);
    // What the screen calls the table, for example "bone".
    static std::string Name(TransferTable table);
};

} // namespace Corvane
