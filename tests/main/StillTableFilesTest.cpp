#include "corvane/main/StillTableFiles.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"
#include "corvane/scene/TableFile.h"

#include "support/FloatDifference.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Corvane {
namespace {

std::filesystem::path ShippedFile(TransferTable table) {
    return Testing::TemporaryWorkingDirectory::SourceDirectory() / StillTableFiles::FileName(table);
}

// The files are what the tables are now; when the tables change, tools/tables writes them anew.
TEST(StillTableFiles, TheShippedFilesHoldTheTablesOfTheirKeys) {
    for (const TransferTable table : StillTableFiles::Tables) {
        const std::filesystem::path path = ShippedFile(table);
        EXPECT_EQ(TableFile::Read(path), StillTableFiles::For(table))
            << path.string() << " is not the table it stands for: run corvane_table_files";
    }
}

// A CT opened by name, started with the default window, its codes over mapping.
Scene CtScene(const ValueMapping& mapping) {
    Scene scene;
    scene.SetValueMapping(mapping);
    scene.SetStartWindow(StillTableFiles::ValuesOf(IntensityWindow::DefaultCt(), true));
    scene.BuildTransferFunction();
    return scene;
}

std::vector<float> EntriesOf(const Scene& scene) {
    const float* entries = scene.TransferFunction().get();
    return std::vector<float>(entries, entries + 4 * scene.TableEntries());
}

// Over bytes, over the 16-bit codes of CTs whose ranges put the window's ends and the tables'
// bends at different places between entries, and over one whose range ends inside the window.
TEST(StillTableFiles, EachShippedFileGivesItsKeysTableOverTheCodesOfAnyCt) {
    const ValueMapping mappings[] = {
        StillTableFiles::ValuesOf(IntensityWindow::DefaultCt(), true),
        ValueMapping(2, -1024.0, 3071.0, "HU"),
        ValueMapping(2, -1000.0, 2000.0, "HU"),
        ValueMapping(2, -3024.0, 31743.0, "HU"),
        ValueMapping(2, -1000.0, 400.0, "HU"),
    };
    for (const ValueMapping& mapping : mappings) {
        // Over codes the key and the file reach each entry through the same points, read back as
        // written. Over bytes the key keeps its own arithmetic in entries: float rounding of the
        // fraction of the window, times the steepest slope (a rise over 5 % of it), stays within
        // a few millionths, a thousandth of a level of 255.
        const float tolerance = mapping.BytesPerVoxel() == 1 ? 2e-6f : 0.0f;
        for (const TransferTable table : StillTableFiles::Tables) {
            Scene key = CtScene(mapping);
            key.SelectTable(table);
            Scene file = CtScene(mapping);
            file.ShowPoints(TableFile::Read(ShippedFile(table)));
            const std::vector<float> keyEntries = EntriesOf(key);
            const std::vector<float> fileEntries = EntriesOf(file);
            const Testing::FloatDifference worst = Testing::FloatDifference::Largest(
                keyEntries.data(), fileEntries.data(), keyEntries.size());
            const std::size_t worstAt = worst.index;
            EXPECT_LE(worst.largest, tolerance)
                << StillTables::Name(table) << " over " << mapping.Low() << " to " << mapping.High()
                << " HU in " << mapping.Entries() << " entries: entry " << worstAt / 4
                << ", channel " << worstAt % 4 << ", key " << keyEntries[worstAt] << ", file "
                << fileEntries[worstAt];
        }
    }
}

} // namespace
} // namespace Corvane
