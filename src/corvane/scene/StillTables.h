#pragma once

#include "corvane/scene/TransferTable.h"

#include <string>

namespace Corvane {

// The tables that hold still, in colours that read as anatomy. Each is laid out over the density
// window, at fixed fractions of it: the default window (50 to 255) puts soft tissue from the skin
// up to about 204 and bone above, as a CT of the head maps them. Entries outside the window are
// transparent, so the window is honest: what lies outside never shows. Within the window entry
// 255 is a density like any other, so saturated voxels (metal, bone beyond the scan's range) show
// as bone. Opacities hold for one reference step of the march, like the animated table's.
class StillTables {
public:
    static constexpr int Entries = 256;

    // Writes the 4 * Entries floats (RGBA per entry) of table for the window [windowMin,
    // windowMax]. The animated table is not one of these; the maximum-intensity mode gets an
    // all-transparent table, since its march reads none.
    static void Write(TransferTable table, int windowMin, int windowMax, float* entries);
    // The same for a table of count entries (a scan's), the window counted in them.
    static void Write(TransferTable table, int windowMin, int windowMax, int count, float* entries);
    // What the screen calls the table, for example "bone".
    static std::string Name(TransferTable table);
};

} // namespace Corvane
