// Scans imported to OME-Zarr pyramids and read back: the levels and their means, the geometry,
// a box at full resolution against the scan's own values, a level loaded behind the viewer's
// back, and outputs that must be left alone.

#include "ImportError.h"
#include "ImportOptions.h"
#include "Importer.h"
#include "JsonLibrary.h"
#include "OmeZarrStore.h"
#include "ProgressReporter.h"
#include "PyramidLoader.h"
#include "RegionLoader.h"
#include "ScanFloats.h"
#include "ScanVolume.h"
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <thread>

namespace Corvane::Testing {
namespace {

using Index3 = ZarrArray::Index3;
using Vector = VolumeGeometry::Vector;

// Longer than 256 along x, so that the pyramid has two levels, with an odd depth and a chunk
// boundary inside.
const Index3 RawSize = {300, 20, 11};

// The value expected at a voxel, used both to write the scan and to check what comes back. The
// weights differ by axis, so swapped axes show, and x % 5 adds steps of 1000, so a mean stands
// apart from the values it was made of. For example (17, 3, 4) gives 51 + 21 + 44 + 2000 = 2116.
// Within RawSize the values are whole and below 65536, so uint16 and float hold them exactly.
float RawValue(std::size_t x, std::size_t y, std::size_t z) {
    return static_cast<float>((x * 3 + y * 7 + z * 11) % 60000 + (x % 5) * 1000);
}

// Writes the voxels with x running fastest and no header, so RawArguments has to repeat the size
// and type. The stream closes when the function returns, so the file is complete before an import
// opens it.
std::filesystem::path WriteRawScan(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "scan.raw";
    std::ofstream stream(file, std::ios::binary);
    for (std::size_t z = 0; z < RawSize[2]; ++z) {
        for (std::size_t y = 0; y < RawSize[1]; ++y) {
            for (std::size_t x = 0; x < RawSize[0]; ++x) {
                const auto value = static_cast<std::uint16_t>(RawValue(x, y, z));
                // Low byte first, whatever the machine's own order: 2116 is 0x0844 and is written
                // as 44 08.
                const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xff),
                                                static_cast<unsigned char>(value >> 8)};
                stream.write(reinterpret_cast<const char*>(bytes), 2);
            }
        }
    }
    return file;
}

ImportReport Import(const std::vector<std::string>& arguments) {
    ProgressReporter progress(false);
    Importer importer(progress);
    return importer.Run(ImportOptions::Parse(arguments));
}

// The size must match RawSize, since the file itself does not carry it. The spacing differs along
// each axis so that a mix-up shows.
std::vector<std::string> RawArguments(const std::filesystem::path& scan,
                                      const std::filesystem::path& output) {
    return {scan.string(), "--raw",      "300x20x11", "--type",       "uint16",
            "--spacing",   "0.5,0.25,2", "--output",  output.string()};
}

const ZarrArray::Progress Quietly = [](double) { return true; };

class RawPyramidTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each starts from its own fresh import and
    // may overwrite the output.
    void SetUp() override {
        scan = WriteRawScan(directory.Path());
        output = directory.Path() / "scan.ome.zarr";
        report = Import(RawArguments(scan, output));
    }

    TemporaryWorkingDirectory directory;
    std::filesystem::path scan;
    std::filesystem::path output;
    ImportReport report;
};

TEST_F(RawPyramidTest, LevelsHalveUntilTheLargestSideIsAtMost256InTheScansOwnType) {
    EXPECT_NE(report.summary.find("read by region"), std::string::npos) << report.summary;
    const OmeZarrStore store = OmeZarrStore::Open(output);
    // 300 is above 256 and its half, 150, is not, so halving stops at two levels.
    ASSERT_EQ(store.Levels().size(), 2u);
    EXPECT_EQ(store.Levels()[0].array.Type(), ZarrArray::ElementType::UInt16);
    // An odd side rounds up: 11 slices become 6, the last made from a single slice.
    EXPECT_EQ(store.Levels()[1].geometry.size, (Index3{150, 10, 6}));
    EXPECT_EQ(store.Levels()[0].array.ChunkSize(), (Index3{128, 20, 11}));
    const Vector fine = store.Levels()[0].geometry.spacing;
    const Vector coarse = store.Levels()[1].geometry.spacing;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Twice the spacing along z too, although 11 slices became 6: a coarse slice still stands
        // for two fine ones, so a factor of 11 / 6 would be wrong.
        EXPECT_DOUBLE_EQ(coarse[axis], 2.0 * fine[axis]);
    }
    EXPECT_DOUBLE_EQ(fine[0], 0.5);
    EXPECT_DOUBLE_EQ(fine[2], 2.0);
    // The image is named after the store, not after the folder it was written in.
    std::ifstream attributes(output / ".zattrs");
    EXPECT_EQ(nlohmann::json::parse(attributes)["multiscales"][0]["name"], "scan.ome.zarr");
    // A coarse voxel's centre is the centre of the fine ones it averages.
    const Vector fineCentre = store.Levels()[0].geometry.PhysicalPoint({0.5, 0.5, 0.5});
    // Coarse voxel 0 averages fine voxels 0 and 1, so its centre lies at fine index 0.5. Along x,
    // with a spacing of 0.5, that is 0.25 from the centre of the first fine voxel.
    const Vector coarseCentre = store.Levels()[1].geometry.PhysicalPoint({0.0, 0.0, 0.0});
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(coarseCentre[axis], fineCentre[axis], 1e-9);
    }
}

TEST_F(RawPyramidTest, TheCoarserLevelHoldsTheRoundedMeanOfEachBlock) {
    const OmeZarrStore store = OmeZarrStore::Open(output);
    const Scan coarse = store.ReadLevel(1, Quietly);
    const float* values = FloatsOf(coarse.voxels)->GetBufferPointer();
    const Index3 size = store.Levels()[1].geometry.size;
    // The first voxel, one whose block ends at x = 127, just before the chunk boundary at 128, and
    // the last, whose block has a single slice in z.
    for (const Index3& voxel : {Index3{0, 0, 0}, Index3{63, 4, 2}, Index3{149, 9, 5}}) {
        double sum = 0.0;
        int count = 0;
        // The limit is needed along z alone, as 300 and 20 are even. For coarse slice 5 the fine
        // slices 10 and 11 are cut to 10, so the mean is over 4 values instead of 8, which count
        // allows for.
        for (std::size_t z = 2 * voxel[2]; z < std::min(2 * voxel[2] + 2, RawSize[2]); ++z) {
            for (std::size_t y = 2 * voxel[1]; y < 2 * voxel[1] + 2; ++y) {
                for (std::size_t x = 2 * voxel[0]; x < 2 * voxel[0] + 2; ++x) {
                    sum += RawValue(x, y, z);
                    ++count;
                }
            }
        }
        // The level keeps the scan's whole-number type, so the mean is rounded, halves away from
        // zero. Block (0, 0, 0) sums to 4084, and 4084 / 8 = 510.5 gives 511.
        EXPECT_EQ(values[(voxel[2] * size[1] + voxel[1]) * size[0] + voxel[0]],
                  std::round(static_cast<float>(sum / count)))
            << voxel[0] << ", " << voxel[1] << ", " << voxel[2];
    }
}

TEST_F(RawPyramidTest, ABoxAtLevel0HoldsTheScansOwnValues) {
    const OmeZarrStore store = OmeZarrStore::Open(output);
    // Start, then size. The box covers x from 100 to 249, so it is put together from two chunks,
    // and its z from 3 to 10 takes in the last slice.
    const ZarrArray::Box box = {{100, 5, 3}, {150, 10, 8}};
    const Scan region = store.Read(0, box, Quietly);
    EXPECT_TRUE(region.warnings.empty());
    const float* values = FloatsOf(region.voxels)->GetBufferPointer();
    for (std::size_t z = 0; z < box.size[2]; ++z) {
        for (std::size_t y = 0; y < box.size[1]; ++y) {
            for (std::size_t x = 0; x < box.size[0]; ++x) {
                ASSERT_EQ(*values++, RawValue(box.start[0] + x, box.start[1] + y, box.start[2] + z))
                    << x << ", " << y << ", " << z;
            }
        }
    }
    // The box sits where its voxels sit in the whole level.
    const Scan::Image::PointType origin = FloatsOf(region.voxels)->GetOrigin();
    const Vector expected = store.Levels()[0].geometry.PhysicalPoint({100.0, 5.0, 3.0});
    for (unsigned int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(origin[axis], expected[axis], 1e-9);
    }
}

TEST_F(RawPyramidTest, AnExistingOutputIsReplacedOnlyWhenItIsAStoreAndForced) {
    EXPECT_THROW(Import(RawArguments(scan, output)), ImportError);
    std::vector<std::string> forced = RawArguments(scan, output);
    forced.push_back("--force");
    EXPECT_NO_THROW(Import(forced));
    EXPECT_TRUE(OmeZarrStore::IsStore(output));

    const std::filesystem::path other = directory.Path() / "photos.ome.zarr";
    std::filesystem::create_directories(other);
    std::ofstream(other / "holiday.jpg") << "precious";
    std::vector<std::string> overOther = RawArguments(scan, other);
    overOther.push_back("--force");
    // Caught by hand because the message matters: an ImportError for some other reason would
    // satisfy EXPECT_THROW. FAIL covers an import that does not throw.
    try {
        Import(overOther);
        FAIL() << "imported";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find("is not an OME-Zarr image"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(std::filesystem::exists(other / "holiday.jpg"));
    // Nothing half-written is left beside the outputs.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(directory.Path())) {
        ++entries;
    }
    // These are scan.raw, scan.ome.zarr and photos.ome.zarr; a leftover temporary folder would be
    // a fourth.
    EXPECT_EQ(entries, 3u);
}

TEST_F(RawPyramidTest, TheScanItselfIsRefusedAsOutput) {
    // The store is both scan and output here. With --force given, the refusal cannot come from the
    // output merely existing, and replacing it would destroy the data being read.
    std::vector<std::string> arguments = {output.string(), "--output", output.string(), "--force"};
    EXPECT_THROW(Import(arguments), ImportError);
    EXPECT_TRUE(OmeZarrStore::IsStore(output));
}

TEST_F(RawPyramidTest, ALevelLoadsBehindTheViewAsTheViewersVolume) {
    const auto store = std::make_shared<const OmeZarrStore>(OmeZarrStore::Open(output));
    const ValueMapping mapping(2, 0.0, 60000.0, "");
    VolumeLimits limits;
    limits.largestSide = 2048;
    limits.largestVoxelCount = std::size_t{1} << 30;
    PyramidLoader loader(store, 0, mapping, 0.0f, limits);
    std::optional<Volume> volume;
    // The loader works in the background, so the test polls Take until a volume, a failure or the
    // deadline ends the loop. The deadline makes a stuck load fail instead of hanging the test
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!volume && loader.Failure().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        volume = loader.Take();
    }
    ASSERT_TRUE(volume) << loader.Failure();
    EXPECT_DOUBLE_EQ(loader.Fraction(), 1.0);
    EXPECT_EQ(volume->Width(), 300);
    EXPECT_EQ(volume->Height(), 20);
    EXPECT_EQ(volume->Depth(), 11);
    // The raw axes run along the viewer's: voxel for voxel.
    // At full precision: 16-bit codes over the mapping's range.
    ASSERT_EQ(volume->BytesPerVoxel(), 2);
    const auto* codes = reinterpret_cast<const unsigned short*>(volume->Voxels().get());
    // Voxel (17, 3, 4) lies at index (4 * 20 + 3) * 300 + 17 = 24917. Its value, 2116, goes
    // through the same mapping the loader was given.
    EXPECT_EQ(codes[(4 * 20 + 3) * 300 + 17], mapping.CodeOf(RawValue(17, 3, 4)));
    EXPECT_FALSE(loader.Take());
}

// A crop box of the coarse level's volume comes in at level 0, holding the scan's own values, and
// lies where the box was drawn to within a level-0 voxel.
TEST_F(RawPyramidTest, ACropBoxLoadsAtLevel0WithTheScansOwnValues) {
    const auto store = std::make_shared<const OmeZarrStore>(OmeZarrStore::Open(output));
    ASSERT_EQ(store->Levels().size(), 2u);
    // The box is drawn on the coarse level, so its fractions count along this grid and not along
    // level 0.
    const VolumeGeometry shownGrid = ScanVolume::NativeGrid(store->Levels()[1].geometry, 1);
    const RegionChoice::Fractions low = {0.2, 0.25, 0.3};
    const RegionChoice::Fractions high = {0.5, 0.75, 0.8};
    std::vector<VolumeGeometry> levels;
    for (const OmeZarrStore::Level& level : store->Levels()) {
        levels.push_back(level.geometry);
    }
    const VolumeLimits limits{2048, std::size_t{1} << 30};
    const std::optional<RegionChoice> choice =
        RegionChoice::For(levels, shownGrid, low, high, std::size_t{1} << 30, limits, 6, 1);
    ASSERT_TRUE(choice);
    // The budget of 1 GiB is far above what this small scan needs, so the finest level must be
    // picked. The checks below compare with level-0 values and rely on it.
    ASSERT_EQ(choice->Level(), 0u);
    const ValueMapping mapping(2, 0.0, 60000.0, "");
    RegionLoader loader(store, *choice, shownGrid, mapping, 0.0f, limits);
    std::optional<RegionLoader::Region> region;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!region && loader.Failure().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        region = loader.Take();
    }
    ASSERT_TRUE(region) << loader.Failure();
    const ZarrArray::Box& box = choice->Box();
    const Volume& volume = region->volume;
    ASSERT_EQ(volume.Width(), static_cast<int>(box.size[0]));
    ASSERT_EQ(volume.Height(), static_cast<int>(box.size[1]));
    ASSERT_EQ(volume.Depth(), static_cast<int>(box.size[2]));
    ASSERT_EQ(volume.BytesPerVoxel(), 2);
    const auto* voxel = reinterpret_cast<const unsigned short*>(volume.Voxels().get());
    for (std::size_t z = 0; z < box.size[2]; ++z) {
        for (std::size_t y = 0; y < box.size[1]; ++y) {
            for (std::size_t x = 0; x < box.size[0]; ++x) {
                ASSERT_EQ(*voxel++, mapping.CodeOf(RawValue(box.start[0] + x, box.start[1] + y,
                                                            box.start[2] + z)))
                    << x << ", " << y << ", " << z;
            }
        }
    }
    const Index3& finest = RawSize;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The share of the shown grid that one level-0 voxel takes up. Along x, with 150 coarse
        // voxels of spacing 1, it is 0.5 / 150 = 1/300.
        const double voxel0 = store->Levels()[0].geometry.spacing[axis] /
                              (shownGrid.spacing[axis] * static_cast<double>(shownGrid.size[axis]));
        // The loaded box may reach past the drawn one to take in whole voxels, but by less than
        // one voxel at each end, and must not cut into it. The 1e-9 absorbs rounding.
        EXPECT_LE(region->placement[0][axis], low[axis] + 1e-9) << axis;
        EXPECT_GT(region->placement[0][axis], low[axis] - voxel0) << axis;
        EXPECT_GE(region->placement[1][axis], high[axis] - 1e-9) << axis;
        EXPECT_LT(region->placement[1][axis], high[axis] + voxel0) << axis;
        // Smaller than the full level on each axis, so loading everything would not pass.
        EXPECT_LT(box.size[axis], finest[axis]) << axis;
    }
    EXPECT_FALSE(loader.Take());
}

TEST_F(RawPyramidTest, ALoadCancelledAtOnceLeavesNothing) {
    const auto store = std::make_shared<const OmeZarrStore>(OmeZarrStore::Open(output));
    PyramidLoader loader(store, 0, ValueMapping(2, 0.0, 1.0, ""), 0.0f, {2048, 1u << 30});
    // There is no wait before or after: however far the load has got, cancelling must yield no
    // volume and must not be reported as a failure.
    loader.Cancel();
    EXPECT_FALSE(loader.Take());
    EXPECT_TRUE(loader.Failure().empty());
}

struct ImageFileCase {
    ScanFormat format;
    // Text the import summary must contain, which shows the way the importer read this format.
    const char* reading;
};

class ImageFilePyramidTest : public testing::TestWithParam<ImageFileCase> {};

// An oblique scan keeps its orientation, origin and values, whether the file is read by region
// or whole.
TEST_P(ImageFilePyramidTest, KeepsTheScansGeometryAndValues) {
    const TemporaryWorkingDirectory directory;
    const double angle = 0.5;
    // Unit axes turned by 0.5 radians about z, so an import that drops or transposes the
    // orientation is noticed.
    const std::array<Vector, 3> axes = {{{std::cos(angle), std::sin(angle), 0.0},
                                         {-std::sin(angle), std::cos(angle), 0.0},
                                         {0.0, 0.0, 1.0}}};
    // Taking the floor gives whole numbers, so the comparison of values at the end can be exact.
    const SyntheticScan synthetic(
        SyntheticScan::Centred({40, 30, 20}, {1.5, 2.0, 2.5}, axes, {10.0, -20.0, 30.0}),
        [](const Vector& point) { return static_cast<float>(std::floor(point[0] + point[2])); });
    const std::filesystem::path file =
        SyntheticScanWriter::Write(synthetic, GetParam().format, directory.Path() / "scan");
    const std::filesystem::path output = directory.Path() / "scan.ome.zarr";
    const ImportReport report = Import({file.string(), "--output", output.string()});
    EXPECT_NE(report.summary.find(GetParam().reading), std::string::npos) << report.summary;

    const OmeZarrStore store = OmeZarrStore::Open(output);
    ASSERT_EQ(store.Levels().size(), 1u);
    const VolumeGeometry& geometry = store.Levels()[0].geometry;
    const VolumeGeometry& expected = synthetic.Geometry();
    EXPECT_EQ(geometry.size, expected.size);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Tolerances are needed because NIfTI headers hold their geometry in 32-bit floats.
        EXPECT_NEAR(geometry.spacing[axis], expected.spacing[axis], 1e-6);
        EXPECT_NEAR(geometry.origin[axis], expected.origin[axis], 1e-3);
        for (std::size_t component = 0; component < 3; ++component) {
            EXPECT_NEAR(geometry.axes[axis][component], expected.axes[axis][component], 1e-5);
        }
    }
    const Scan read = store.ReadLevel(0, Quietly);
    const std::vector<float> values = synthetic.Values();
    EXPECT_TRUE(
        std::equal(values.begin(), values.end(), FloatsOf(read.voxels)->GetBufferPointer()));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFilePyramidTest,
                         testing::Values(ImageFileCase{ScanFormat::Mha, "read by region"},
                                         ImageFileCase{ScanFormat::Nifti, "read whole"}),
                         [](const testing::TestParamInfo<ImageFileCase>& param) {
                             return std::string(SyntheticScanWriter::Name(param.param.format));
                         });

TEST(OmeZarrImportOptionsTest, AWindowIsRefusedForAStoreThatKeepsTheValues) {
    EXPECT_THROW(ImportOptions::Parse({"scan.nii", "--window", "bone", "--output", "a.ome.zarr"}),
                 ImportError);
    // With a trailing slash the path has an empty file name and extension, yet it must still count
    // as a store.
    EXPECT_TRUE(ImportOptions::Parse({"scan.nii", "--output", "a.ome.zarr/"}).WritesPyramid());
    EXPECT_FALSE(ImportOptions::Parse({"scan.nii", "--output", "a.raw"}).WritesPyramid());
}

} // namespace
} // namespace Corvane::Testing
