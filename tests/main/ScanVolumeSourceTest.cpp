// A pyramid's box and its finer level never come in together: the box goes first, the finer whole
// level waits until no box is asked for, and a held-back level never reads as loading.

#include "corvane/main/ScanVolumeSource.h"
#include "Importer.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/ProgressReporter.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Corvane {
namespace {

// Polls every 10 ms for up to 2000 tries, so it gives up after about 20 seconds. The closing call
// asks once more, which means a condition that has already come true is evaluated again: ready has
// to stay true once it is, or hold on to what it took.
template <typename Ready> bool WaitFor(const Ready& ready) {
    for (int tries = 0; tries < 2000 && !ready(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

TEST(ScanVolumeSource, TheBoxComesFirstAndTheFinerLevelWaitsUntilItGoes) {
    const Testing::TemporaryWorkingDirectory directory;
    // 300 voxels along x: two levels, 300 x 40 x 40 and 150 x 20 x 20.
    const VolumeGeometry geometry = Testing::SyntheticScan::Centred(
        {300, 40, 40}, {0.5, 4, 4}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    // Every voxel's value is its own x in the patient.
    const Testing::SyntheticScan scan(
        geometry, [](const VolumeGeometry::Vector& point) { return static_cast<float>(point[0]); });
    const std::string path = Testing::SyntheticScanWriter::Write(scan, Testing::ScanFormat::Mha,
                                                                 directory.Path() / "scan")
                                 .string();
    const std::string store = (directory.Path() / "scan.ome.zarr").string();
    ProgressReporter quiet(false);
    // The import writes the two-level store that the source opens below, so it has to finish
    // first.
    Importer(quiet).Run(ImportOptions::Parse({path, "--output", store}));

    ImportOptions options;
    options.scanPath = store;
    ScanVolumeSource source(options, std::size_t(1) << 30);
    VolumeLimits limits;
    limits.largestSide = 1024;
    limits.largestVoxelCount = std::size_t(1) << 24;
    // The limits would admit 300 voxels a side, yet the first volume is the coarser level.
    ASSERT_EQ(source.Load(limits).GetSize()[0], 150);

    // Box corners are fractions of the volume: x from 0.25 to 0.75 is 150 of level 0's 300 voxels,
    // while y and z are taken whole.
    source.RequestDetail({0.25, 0.0, 0.0}, {0.75, 1.0, 1.0});
    EXPECT_FALSE(source.TakeFinerVolume()) << "the box goes first";
    ASSERT_TRUE(WaitFor([&source] { return source.DetailArrived(); }));
    const std::optional<IVolumeSource::Detail> detail = source.TakeDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->volume.GetSize()[0], 150) << "half of level 0's 300";
    EXPECT_FALSE(source.TakeFinerVolume());
    EXPECT_FALSE(source.Loading()) << "a level held back is not loading";
    EXPECT_NE(source.StatusText().find("waits for the box"), std::string::npos)
        << source.StatusText();

    // A box over the whole volume counts as no box, which releases the finer level.
    source.RequestDetail({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0});
    // The level may be ready at once, in which case it is no longer loading, so either outcome
    // passes.
    std::optional<Volume> finer = source.TakeFinerVolume();
    EXPECT_TRUE(source.Loading() || finer);
    ASSERT_TRUE(WaitFor([&] {
        // Asks again only while nothing is held, since another take would overwrite the volume
        // already received.
        if (!finer) {
            finer = source.TakeFinerVolume();
        }
        return finer.has_value();
    }));
    EXPECT_EQ(finer->GetSize()[0], 300);
}

} // namespace
} // namespace Corvane
