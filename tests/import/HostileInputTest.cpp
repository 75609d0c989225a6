// Files crafted to break the readers of stores, views and tables: each ends in one line naming
// the file and what is wrong with it, or in the sound reading named, never in a crash, a hang or
// memory read past a buffer. Built as a logic test, so the sanitizer build replays the table.

#include "BackgroundLoad.h"
#include "ImportError.h"
#include "OmeZarrStore.h"
#include "ZarrArray.h"
#include "support/TemporaryWorkingDirectory.h"

#include "corvane/scene/TableFile.h"
#include "corvane/scene/ViewFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first, so a case can name a file deep in a store directly. Binary mode
// keeps chunk bytes exactly as given.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Nested(2) is "[[]]": the brackets balance, so the depth is the only thing a reader can object
// to.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Shape and chunks are pasted in as text, so a case can state numbers too large for a signed
// 64-bit integer. Whatever is passed as extra follows the last field and must start with its own
// comma. The fill value 7 is what the tests below expect wherever no chunk was read.
std::string ArrayMetadata(const std::string& shape, const std::string& chunks,
                          const std::string& extra = "") {
    return R"({"zarr_format": 2, "shape": )" + shape + R"(, "chunks": )" + chunks +
           R"(, "dtype": "|u1", "compressor": null, "fill_value": 7, "order": "C",
              "filters": null)" +
           extra + "}";
}

// A 4 x 2 x 2 array of bytes (z, y, x) in two chunks along z, values 10 + voxel index.
void WriteSmallArray(const fs::path& folder) {
    WriteText(folder / ".zarray", ArrayMetadata("[4, 2, 2]", "[2, 2, 2]"));
    for (int chunk = 0; chunk < 2; ++chunk) {
        std::string bytes;
        for (int voxel = 0; voxel < 8; ++voxel) {
            // Chunk 0 holds 10 to 17 and chunk 1 holds 18 to 25, eight uncompressed bytes each,
            // which is exactly 2 x 2 x 2 voxels of one byte.
            bytes += static_cast<char>(10 + chunk * 8 + voxel);
        }
        WriteText(folder / (std::to_string(chunk) + ".0.0"), bytes);
    }
}

const char* const ZyxAxes = R"([{"name": "z", "unit": "millimeter"},
    {"name": "y", "unit": "millimeter"}, {"name": "x", "unit": "millimeter"}])";

// An image of the small array as its one level, with the given dataset and placement.
void WriteStore(const fs::path& folder, const std::string& dataset,
                const std::string& placement = "") {
    // The array is always written sound to folder "0", so a case that fails does so through its
    // dataset or placement text. The placement lands beside "multiscales" in the outer object and
    // must start with a comma.
    WriteSmallArray(folder / "0");
    WriteText(folder / ".zattrs", R"({"multiscales": [{"version": "0.4", "axes": )" +
                                      std::string(ZyxAxes) + R"(, "datasets": [)" + dataset +
                                      "]}]" + placement + "}");
}

std::vector<float> ReadWhole(const ZarrArray& array, std::vector<std::string>* unreadable) {
    ZarrArray::Box box;
    box.size = array.Size();
    // The -1 is neither the fill value nor a value of any chunk, so a voxel that Read leaves
    // untouched shows up in a comparison.
    std::vector<float> values(box.size[0] * box.size[1] * box.size[2], -1.0f);
    *unreadable = array.Read(box, values.data(), nullptr, 2);
    return values;
}

// What a case reads, and what it leaves to check when the reading is sound.
using Reading = std::function<void(const fs::path& folder)>;

// The level is read as well as opened, so a case passes whichever of the two steps refuses the
// store.
void OpenAndReadStore(const fs::path& folder) {
    const OmeZarrStore store = OmeZarrStore::Open(folder / "image.ome.zarr");
    store.ReadLevel(0, nullptr);
}

// The list of unreadable chunks is dropped here: a case that uses this reading has to end in an
// exception, not in a list of names.
void ReadArray(const fs::path& folder) {
    std::vector<std::string> unreadable;
    ReadWhole(ZarrArray::Open(folder / "array"), &unreadable);
}

// One row of the table: write plants the files in an empty directory, then read must throw a
// std::runtime_error whose text contains message.
struct HostileCase {
    const char* name;
    std::function<void(const fs::path& folder)> write;
    Reading read;
    // A part of the one line the reading ends in.
    const char* message;
};

const HostileCase HostileCases[] = {
    {"AttributesNestedDeep",
     [](const fs::path& folder) {
         // The store is first written whole and then only its attributes are replaced, so the
         // array beneath cannot be the cause of the error.
         WriteStore(folder / "image.ome.zarr", R"({"path": "0"})");
         WriteText(folder / "image.ome.zarr" / ".zattrs", Nested(100000));
     },
     OpenAndReadStore, "nested deeper than 64 levels"},
    {"ArrayMetadataNestedDeep",
     [](const fs::path& folder) {
         WriteText(folder / "array" / ".zarray",
                   R"({"zarr_format": 2, "shape": )" + Nested(100000) + "}");
     },
     ReadArray, "nested deeper than 64 levels"},
    {"ViewPointsNestedDeep",
     [](const fs::path& folder) {
         WriteText(folder / "view.json",
                   R"({"format": "corvane-view", "points": )" + Nested(100000) + "}");
     },
     [](const fs::path& folder) { ViewFile::Read(folder / "view.json"); },
     "nested deeper than 64 levels"},
    {"ViewFileOfManyMegabytes",
     [](const fs::path& folder) {
         // The 20 MB of digits put the file past the 16 MB limit named in the expected message,
         // whatever the JSON in it says.
         WriteText(folder / "view.json", R"({"format": "corvane-view", "unknown": [)" +
                                             std::string(20 * 1024 * 1024, '0') + "]}");
     },
     [](const fs::path& folder) { ViewFile::Read(folder / "view.json"); }, "larger than 16 MB"},
    {"ShapeWhoseVoxelCountWraps",
     [](const fs::path& folder) {
         // The last extent is 2^63 + 1. Times 128 and 2 that makes 2^71 + 256, which wraps to 256
         // in 64 bits, so a plain product would look like a small array.
         WriteText(folder / "array" / ".zarray",
                   ArrayMetadata("[128, 2, 9223372036854775809]", "[1, 1, 1]"));
     },
     ReadArray, "a shape of more voxels than any memory holds"},
    {"ChunkFarLargerThanItsArray",
     [](const fs::path& folder) {
         // The chunk claims 2^29 voxels for an array of one, far over the 2^24 the message allows,
         // so a buffer sized by the chunk would take half a gigabyte.
         WriteText(folder / "array" / ".zarray", ArrayMetadata("[1, 1, 1]", "[512, 1024, 1024]"));
     },
     ReadArray, "a chunk may hold its array or 2^24 voxels"},
    {"AbsoluteDatasetPath",
     [](const fs::path& folder) {
         // The absolute path leads to the real array inside this very store, so the refusal must
         // come from the form of the path and not from a missing folder.
         WriteStore(folder / "image.ome.zarr",
                    R"({"path": ")" + (folder / "image.ome.zarr" / "0").string() + R"("})");
     },
     OpenAndReadStore, "without a path inside the store"},
    {"DirectionOfHugeNumbers",
     [](const fs::path& folder) {
         // Each number is a finite double, but its square is not, so a check of the entries alone
         // would let this direction through.
         WriteStore(folder / "image.ome.zarr", R"({"path": "0"})",
                    R"(, "corvane": {"direction": [1e308, 0, 0, 0, 1e308, 0, 0, 0, 1e308]})");
     },
     OpenAndReadStore, "spacing"},
    {"DirectionAxisOfZeroLength",
     [](const fs::path& folder) {
         // An axis of length zero cannot be scaled to a unit vector; dividing by its length would
         // give NaN.
         WriteStore(folder / "image.ome.zarr", R"({"path": "0"})",
                    R"(, "corvane": {"direction": [0, 0, 0, 0, 1, 0, 0, 0, 1]})");
     },
     OpenAndReadStore, "not a finite direction"},
    {"ShearedDirection",
     [](const fs::path& folder) {
         // The first two axes have a dot product of 0.1 whether the nine numbers are read by rows
         // or by columns.
         WriteStore(folder / "image.ome.zarr", R"({"path": "0"})",
                    R"(, "corvane": {"direction": [1, 0.1, 0, 0, 1, 0, 0, 0, 1]})");
     },
     OpenAndReadStore, "not at right angles"},
    {"OriginFarAway",
     [](const fs::path& folder) {
         WriteStore(folder / "image.ome.zarr", R"({"path": "0"})",
                    R"(, "corvane": {"origin": [1e308, 0, 0]})");
     },
     OpenAndReadStore, "lies beyond 1000000 mm"},
    {"TranslationFarAway",
     [](const fs::path& folder) {
         // Translations follow the order of the axes, z, y, x, so the huge number is the x offset.
         // It must meet the same limit as an origin does.
         WriteStore(folder / "image.ome.zarr", R"({"path": "0", "coordinateTransformations":
             [{"type": "translation", "translation": [0, 0, 1e308]}]})");
     },
     OpenAndReadStore, "lies beyond 1000000 mm"},
    {"TransformationsAsAnObject",
     [](const fs::path& folder) {
         WriteStore(folder / "image.ome.zarr", R"({"path": "0", "coordinateTransformations":
             {"type": "scale", "scale": [2, 2, 2]}})");
     },
     OpenAndReadStore, "'coordinateTransformations' is not a list"},
    {"DatasetPathOfTheWrongKind",
     [](const fs::path& folder) { WriteStore(folder / "image.ome.zarr", R"({"path": 0})"); },
     OpenAndReadStore, "a field of the wrong kind: type must be string, but is number"},
    {"ArrayOrderOfTheWrongKind",
     [](const fs::path& folder) {
         WriteText(folder / "array" / ".zarray",
                   R"({"zarr_format": 2, "shape": [1, 1, 1], "chunks": [1, 1, 1], "order": 5})");
     },
     ReadArray, "a field of the wrong kind: type must be string, but is number"},
    {"ArrayMetadataIsAFolder",
     [](const fs::path& folder) { fs::create_directories(folder / "array" / ".zarray"); },
     ReadArray, "not a regular file"},
    {"ArrayMetadataIsAFifo",
     [](const fs::path& folder) {
         fs::create_directories(folder / "array");
         // Opening a fifo to read blocks until a writer comes, and none does here, so the kind of
         // file has to be checked before it is opened or this case hangs.
         mkfifo((folder / "array" / ".zarray").c_str(), 0644);
     },
     ReadArray, "not a regular file"},
    {"EveryChunkCorrupt",
     [](const fs::path& folder) {
         // Both chunks hold 5 bytes where 8 are due. With no chunk left to read the whole reading
         // fails, while one bad chunk of two is only named, as HostileChunkTest checks.
         WriteText(folder / "array" / ".zarray", ArrayMetadata("[4, 2, 2]", "[2, 2, 2]"));
         WriteText(folder / "array" / "0.0.0", "short");
         WriteText(folder / "array" / "1.0.0", "short");
     },
     ReadArray, "none of the 2 chunks of"},
    {"TablePointsAtTheEndsOfDoubles",
     [](const fs::path& folder) {
         // Both ends are finite, but the distance between them, 2e308, is more than a double can
         // hold, so scaling by that range would divide by infinity.
         WriteText(folder / "table.json", R"([{"RGBPoints": [-1e308, 0, 0, 0, 1e308, 1, 1, 1],
             "Points": [-1e308, 0, 0.5, 0, 1e308, 1, 0.5, 0]}])");
     },
     [](const fs::path& folder) { TableFile::Read(folder / "table.json"); },
     "beyond the range of a scan's values"},
};

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, EndsInOneLineThatSaysWhy) {
    const TemporaryWorkingDirectory directory;
    GetParam().write(directory.Path());
    try {
        GetParam().read(directory.Path());
        // Reached only when nothing was thrown. An exception of a type other than
        // std::runtime_error is not caught below, and GoogleTest fails the test for it.
        FAIL() << "read without a word";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // The JSON library starts its own messages with "[json.exception...", which must not reach
        // the user, even where the rest of its wording is passed on.
        EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInputTest, testing::ValuesIn(HostileCases),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants each name once, so the names in the table have to keep to
                             // that.
                             return std::string(param.param.name);
                         });

// Chunks that are not what their keys promise are named, one line each, and leave their region
// to the fill value; the chunks beside them still read.
TEST(HostileChunkTest, ChunksThatAreNotFilesAreNamedAndTheRestReads) {
    struct ChunkCase {
        const char* name;
        std::function<void(const fs::path& chunk)> plant;
        const char* message;
    };
    const ChunkCase cases[] = {
        {"fifo", [](const fs::path& chunk) { mkfifo(chunk.c_str(), 0644); },
         "is a fifo, not a regular file"},
        {"folder", [](const fs::path& chunk) { fs::create_directories(chunk); },
         "is a folder, not a regular file"},
        // Sparse: three gigabytes that take no disk, and must not be read.
        {"huge file",
         [](const fs::path& chunk) {
             std::ofstream(chunk, std::ios::binary).put('x');
             // The shift is done in uintmax_t because 3 << 30 does not fit a 32-bit int.
             fs::resize_file(chunk, std::uintmax_t{3} << 30);
         },
         "no codec stores a chunk of 8 bytes in more than"},
    };
    for (const ChunkCase& chunkCase : cases) {
        SCOPED_TRACE(chunkCase.name);
        const TemporaryWorkingDirectory directory;
        const fs::path folder = directory.Path() / "array";
        WriteSmallArray(folder);
        // The sound chunk has to go first: neither a fifo nor a folder can be made at a path that
        // is already taken.
        fs::remove(folder / "1.0.0");
        chunkCase.plant(folder / "1.0.0");
        std::vector<std::string> unreadable;
        const std::vector<float> values = ReadWhole(ZarrArray::Open(folder), &unreadable);
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_NE(unreadable[0].find((folder / "1.0.0").string()), std::string::npos);
        EXPECT_NE(unreadable[0].find(chunkCase.message), std::string::npos) << unreadable[0];
        for (std::size_t voxel = 0; voxel < values.size(); ++voxel) {
            // The chunks split the array along z and x runs fastest, so voxels 0 to 7 are the
            // whole first chunk, 10 to 17, and voxels 8 to 15 belong to the planted one and stay
            // at the fill value.
            EXPECT_EQ(values[voxel], voxel < 8 ? 10.0f + static_cast<float>(voxel) : 7.0f);
        }
    }
}

// Missing chunks are the fill value, found from one listing of the folder rather than a look
// for every key; keys that are not the canonical ones for a chunk are no chunk.
TEST(HostileChunkTest, AStoreOfManyMissingChunksReadsAsFillAroundItsOneChunk) {
    const TemporaryWorkingDirectory directory;
    const fs::path folder = directory.Path() / "array";
    WriteText(folder / ".zarray",
              ArrayMetadata("[32, 64, 64]", "[1, 1, 1]", R"(, "dimension_separator": "/")"));
    // This is the one real chunk, z 5, y 6, x 7, with the value 42. The two files after it hold 43
    // and 44, so either would be noticed if it were read: "05" has a leading zero, and 99 lies
    // past the 64 chunks along x.
    WriteText(folder / "5" / "6" / "7", std::string(1, '\x2a'));
    WriteText(folder / "05" / "6" / "8", std::string(1, '\x2b'));
    WriteText(folder / "5" / "6" / "99", std::string(1, '\x2c'));
    std::vector<std::string> unreadable;
    const std::vector<float> values = ReadWhole(ZarrArray::Open(folder), &unreadable);
    EXPECT_TRUE(unreadable.empty());
    // Chunks of one voxel make the chunk index the voxel index: (5 * 64 + 6) * 64 + 7 = 20871.
    const std::size_t present = (5 * 64 + 6) * 64 + 7;
    for (std::size_t voxel = 0; voxel < values.size(); ++voxel) {
        if (values[voxel] != (voxel == present ? 42.0f : 7.0f)) {
            // Stops at the first wrong voxel, as a check per voxel could print 131072 failures.
            FAIL() << "voxel " << voxel << " holds " << values[voxel];
        }
    }
}

// Axes of a direction that are not unit vectors measure the spacing: the voxels stay where they
// are, and the grid is as large as the array, not larger.
TEST(HostileChunkTest, AStretchedDirectionGoesIntoTheSpacing) {
    const TemporaryWorkingDirectory directory;
    const fs::path folder = directory.Path() / "image.ome.zarr";
    // The scale is given in z, y, x order, so the 3 belongs to x. The x axis has length 2, which
    // makes the spacing 3 * 2 = 6, and the z axis of length 0.5 makes it 1 * 0.5 = 0.5. The signs
    // stay with the axes, which become unit vectors pointing the negative way.
    WriteStore(folder, R"({"path": "0", "coordinateTransformations":
        [{"type": "scale", "scale": [1, 1, 3]}]})",
               R"(, "corvane": {"direction": [-2, 0, 0, 0, 1, 0, 0, 0, -0.5]})");
    const OmeZarrStore store = OmeZarrStore::Open(folder);
    const VolumeGeometry& geometry = store.Levels()[0].geometry;
    // The geometry counts x first, so the array's [4, 2, 2] appears as 2, 2, 4.
    EXPECT_EQ(geometry.size, (ZarrArray::Index3{2, 2, 4}));
    EXPECT_DOUBLE_EQ(geometry.spacing[0], 6.0);
    EXPECT_DOUBLE_EQ(geometry.spacing[1], 1.0);
    EXPECT_DOUBLE_EQ(geometry.spacing[2], 0.5);
    EXPECT_DOUBLE_EQ(geometry.axes[0][0], -1.0);
    EXPECT_DOUBLE_EQ(geometry.axes[2][2], -1.0);
    const Scan scan = store.ReadLevel(0, nullptr);
    EXPECT_TRUE(scan.warnings.empty());
}

// A viewer quits while a loader's read hangs (a file system that does not answer): stopping waits
// only its patience, and a load that stops when told is stopped at once.
TEST(HostileLoadTest, AReadThatHangsDoesNotHoldUpTheStop) {
    std::promise<void> answer;
    // A shared_future can be copied, so the lambda holds its own and stays copyable itself, which
    // a plain future would prevent.
    const std::shared_future<void> answered = answer.get_future().share();
    BackgroundLoad<int> hanging([answered](const BackgroundLoad<int>::GoOn&) -> std::optional<int> {
        answered.wait();
        return 1;
    });
    // The load is still blocked when the 50 ms are over, so the stop reports false instead of
    // waiting on.
    EXPECT_FALSE(hanging.StopWithin(std::chrono::milliseconds(50)));
    // Lets the blocked read return, so that the second stop can see the load end. The 60 seconds
    // there are a ceiling for slow machines, not an expected wait.
    answer.set_value();
    EXPECT_TRUE(hanging.StopWithin(std::chrono::seconds(60)));
    // The load did return 1, but only after it was told to stop, so there is no result to take.
    EXPECT_FALSE(hanging.Take());

    BackgroundLoad<int> listening([](const BackgroundLoad<int>::GoOn& goOn) -> std::optional<int> {
        // The loop has no other way out than goOn returning false, so the stop below succeeds only
        // if the request reaches a running load.
        while (goOn(0.5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    });
    EXPECT_TRUE(listening.StopWithin(std::chrono::seconds(60)));
}

} // namespace
} // namespace Corvane::Testing
