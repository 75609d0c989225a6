#pragma once

#include "corvane/scan/IntensityWindow.h"
#include "corvane/scene/PointTable.h"
#include "corvane/scene/TransferTable.h"
#include "corvane/volume/ValueMapping.h"

#include <array>
#include <string>

namespace Corvane {

// Tables 2 to 5 as the files data/ ships (tools/tables writes them): each still table's own bends
// and steps at the start's density window of a CT opened by name with the default window, in
// Hounsfield units, its last point holding above the window as a scan's still tables do. Loaded for such a CT, whatever the range of its codes, a file gives the table
// and the picture its key gives. The files are CT's: a scan in other units lays its keys over its
// own quantiles, which no shipped file can know; the editor (t, then w) writes that scan's key as
// a file of its own.
class StillTableFiles {
public:
    static const std::array<TransferTable, 4> Tables;

    // What a scan's densities stand for once it is windowed this way.
    static ValueMapping ValuesOf(const IntensityWindow& window, bool hounsfieldUnits);
    static PointTable For(TransferTable table);
    // "data/table-3-bone.json" and the like, relative to the program's own files.
    static std::string FileName(TransferTable table);
};

} // namespace Corvane
