/*
 * Works out the points of a still table by running a throwaway scene set up like a default-window
 * CT, and names the file such a table belongs in. For takes its density mapping from ValuesOf, so
 * both describe a window in the same way.
 */
#include "corvane/main/StillTableFiles.h"

#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"

#include <algorithm>

namespace Corvane {

const std::array<TransferTable, 4> StillTableFiles::Tables = {
    TransferTable::Skin, TransferTable::Bone, TransferTable::SkinOverBone,
    TransferTable::SoftTissue};

ValueMapping StillTableFiles::ValuesOf(const IntensityWindow& window, bool hounsfieldUnits) {
    return ValueMapping::WindowedBytes(window.Low(), window.High(), window.Top(),
                                       hounsfieldUnits ? "HU" : "");
}

PointTable StillTableFiles::For(TransferTable table) {
    // As a CT opened by name starts: its still tables hold their upper end above the window.
    const ValueMapping values = ValuesOf(IntensityWindow::DefaultCt(), true);
    // The same mapping serves as value mapping and start window, and the table is selected before
    // it is read back as points.
    Scene scene;
    scene.SetValueMapping(values);
    scene.SetStartWindow(values);
    scene.BuildTransferFunction();
    scene.SelectTable(table);
    return scene.TableAsPoints();
}

std::string StillTableFiles::FileName(TransferTable table) {
    std::string name = StillTables::Name(table);
    std::replace(name.begin(), name.end(), ' ', '-');
    // The number is the enumerator's value plus one, so Bone, with value 2, gives table-3.
    return "data/table-" + std::to_string(static_cast<int>(table) + 1) + "-" + name + ".json";
}

} // namespace Corvane
