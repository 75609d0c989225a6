// Zarr arrays and OME-Zarr images written by hand, chunk by chunk with the codec libraries
// themselves, read back: every compressor, element type and byte order, missing and corrupt
// chunks, the pyramid's axes, scales and units, and pyramids that cannot be shown.

#include "ChunkCompression.h"
#include "ImportError.h"
#include "ImportOptions.h"
#include "OmeZarrStore.h"
#include "ProgressReporter.h"
#include "ScanFloats.h"
#include "ScanReader.h"
#include "ZarrArray.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

using Bytes = std::vector<unsigned char>;
using Index3 = ZarrArray::Index3;

// The arrays' size and chunks along x, y, z: edge chunks are partial on every axis.
const Index3 Size = {5, 4, 3};
const Index3 Chunks = {2, 3, 2};
// Has to equal the fill_value that WriteArray spells out as 7 in .zarray. Unsigned voxels start at
// 8, so none looks like the fill. A signed array does hold a 7, at voxel 4, 1, 1, but that lies
// outside the chunks the tests leave out or damage.
const float Fill = 7.0f;

// A value for every voxel that every type holds: negative ones only where the type is signed.
float ValueAt(std::size_t x, std::size_t y, std::size_t z, bool signedType) {
    // The 5 and 20 are Size[0] and Size[0] * Size[1], so each voxel of the array gets its own
    // number: 8 to 67 unsigned, -22 to 37 signed. Padding past the edges, up to x 5, y 5, z 3,
    // reaches 98, which still fits a uint8. These are whole numbers a float holds exactly, so the
    // tests can compare with plain equality.
    return static_cast<float>(x + 5 * y + 20 * z) - (signedType ? 30.0f : 0.0f) + 8.0f;
}

// One way to store a chunk. The compressor text goes into .zarray unchanged and encode makes the
// chunk's bytes, so the two have to describe the same codec.
struct CodecCase {
    const char* name;
    // Read by position: byte order, kind, then the size as a single digit, so ">i2" is a
    // big-endian integer of two bytes.
    const char* dtype;
    const char* compressor;
    // Takes the raw chunk and the element size in bytes. The Blosc cases pass the size on, the
    // others ignore it.
    std::function<Bytes(const Bytes&, std::size_t)> encode;
};

// Tests below pick entries by position: 3 is the unsigned zstd case and 5 the float Blosc one, and
// the values they expect depend on that signedness, so new entries belong at the end. For zlib,
// MAX_WBITS asks for a zlib header and 16 more for a gzip one.
const CodecCase CodecCases[] = {
    {"none_uint8", "|u1", "null", [](const Bytes& b, std::size_t) { return b; }},
    {"zlib_int16_little", "<i2", R"({"id": "zlib", "level": 1})",
     [](const Bytes& b, std::size_t) { return ChunkCompression::Deflated(b, MAX_WBITS); }},
    {"gzip_int16_big", ">i2", R"({"id": "gzip", "level": 1})",
     [](const Bytes& b, std::size_t) { return ChunkCompression::Deflated(b, 16 + MAX_WBITS); }},
    {"zstd_uint16_little", "<u2", R"({"id": "zstd", "level": 3})",
     [](const Bytes& b, std::size_t) { return ChunkCompression::Zstd(b); }},
    {"blosc_lz4_uint16_big", ">u2",
     R"({"id": "blosc", "cname": "lz4", "clevel": 5, "shuffle": 1, "blocksize": 0})",
     [](const Bytes& b, std::size_t t) { return ChunkCompression::Blosc(b, "lz4", t); }},
    {"blosc_zstd_float32_little", "<f4",
     R"({"id": "blosc", "cname": "zstd", "clevel": 5, "shuffle": 1, "blocksize": 0})",
     [](const Bytes& b, std::size_t t) { return ChunkCompression::Blosc(b, "zstd", t); }},
    {"blosc_zlib_float32_big", ">f4",
     R"({"id": "blosc", "cname": "zlib", "clevel": 5, "shuffle": 2, "blocksize": 0})",
     [](const Bytes& b, std::size_t t) { return ChunkCompression::Blosc(b, "zlib", t); }},
};

// One element in the dtype's size and byte order.
void AppendElement(float value, const std::string& dtype, Bytes& bytes) {
    unsigned char element[4] = {0, 0, 0, 0};
    const char code = dtype[1];
    std::size_t size = static_cast<std::size_t>(dtype[2] - '0');
    if (code == 'u' && size == 1) {
        element[0] = static_cast<std::uint8_t>(value);
    } else if (code == 'i') {
        // The number is converted before its bytes are copied, because the float's own bytes would
        // be a different pattern. -22 becomes EA FF here, before any swap.
        const auto number = static_cast<std::int16_t>(value);
        std::memcpy(element, &number, size);
    } else if (code == 'u') {
        const auto number = static_cast<std::uint16_t>(value);
        std::memcpy(element, &number, size);
    } else {
        std::memcpy(element, &value, size);
    }
    // The host is little-endian, as every target is.
    if (dtype[0] == '>') {
        // For ">i2" the value 8 turns from 08 00 into 00 08. A "|" type has one byte and no order
        // to swap.
        std::reverse(element, element + size);
    }
    bytes.insert(bytes.end(), element, element + size);
}

// Makes the folders first, because .zarray is the first file written into a new array. Binary mode
// keeps line ends as given, and the temporary stream closes at the end of its statement, so the
// file is complete when the function returns.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Chunk keys joined by "/" are nested folders, so a chunk's parent may not exist yet either.
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Writes the array, with leading axes of length one when leading > 0, and every chunk but the
// ones skip names; chunk keys joined by the separator.
void WriteArray(
    const std::filesystem::path& folder, const CodecCase& codec, std::size_t leading,
    const std::string& separator,
    const std::function<bool(const Index3&)>& skip = [](const Index3&) { return false; }) {
    // Zarr lists the slowest axis first while Index3 is x, y, z, so both lists are built back to
    // front. With two leading axes the shape becomes "1, 1, 3, 4, 5" and the chunks "1, 1, 2, 3,
    // 2".
    std::string shape;
    std::string chunks;
    for (std::size_t axis = 0; axis < leading; ++axis) {
        shape += "1, ";
        chunks += "1, ";
    }
    shape +=
        std::to_string(Size[2]) + ", " + std::to_string(Size[1]) + ", " + std::to_string(Size[0]);
    chunks += std::to_string(Chunks[2]) + ", " + std::to_string(Chunks[1]) + ", " +
              std::to_string(Chunks[0]);
    WriteText(folder / ".zarray", std::string("{\"zarr_format\": 2, \"shape\": [") + shape +
                                      "], \"chunks\": [" + chunks + "], \"dtype\": \"" +
                                      codec.dtype + "\", \"compressor\": " + codec.compressor +
                                      ", \"fill_value\": 7, \"order\": \"C\", \"filters\": null, " +
                                      "\"dimension_separator\": \"" + separator + "\"}");
    // Floats count as signed, so they get negative values too. A test has to pass the same choice
    // to ValueAt when it compares.
    const bool signedType = codec.dtype[1] == 'i' || codec.dtype[1] == 'f';
    const std::size_t typeSize = static_cast<std::size_t>(codec.dtype[2] - '0');
    // Counts chunks by where they start, which rounds up: along x the starts 0, 2 and 4 lie below
    // 5 and 6 does not, giving three chunks. With two each along y and z, the array has 12.
    for (std::size_t cz = 0; cz * Chunks[2] < Size[2]; ++cz) {
        for (std::size_t cy = 0; cy * Chunks[1] < Size[1]; ++cy) {
            for (std::size_t cx = 0; cx * Chunks[0] < Size[0]; ++cx) {
                // A skipped chunk leaves no file at all, which is how Zarr marks one that holds
                // just the fill value.
                if (skip({cx, cy, cz})) {
                    continue;
                }
                Bytes bytes;
                // Runs over the whole chunk even where it sticks out of the array, because Zarr
                // stores edge chunks at full size. Each one is 12 elements before encoding; the
                // last along x carries x 5 as padding beside the real x 4.
                for (std::size_t z = 0; z < Chunks[2]; ++z) {
                    for (std::size_t y = 0; y < Chunks[1]; ++y) {
                        // x is innermost to match the "C" order declared in .zarray, where the
                        // last axis varies fastest.
                        for (std::size_t x = 0; x < Chunks[0]; ++x) {
                            AppendElement(ValueAt(cx * Chunks[0] + x, cy * Chunks[1] + y,
                                                  cz * Chunks[2] + z, signedType),
                                          codec.dtype, bytes);
                        }
                    }
                }
                std::string key;
                for (std::size_t axis = 0; axis < leading; ++axis) {
                    // An axis of length one has a single chunk, index 0. With two such axes and
                    // "/" the first key is "0/0/0/0/0".
                    key += "0" + separator;
                }
                // Keys follow the axis order of the shape, so chunk {2, 0, 1} in x, y, z is the
                // file 1.0.2.
                key += std::to_string(cz) + separator + std::to_string(cy) + separator +
                       std::to_string(cx);
                WriteBytes(folder / key, codec.encode(bytes, typeSize));
            }
        }
    }
}

std::vector<float> ReadAll(const ZarrArray& array, std::vector<std::string>* unreadable = nullptr,
                           const ZarrArray::Box& box = {{0, 0, 0}, Size}) {
    // Starts as zeros, which differ from Fill, so a missing chunk's region that Read left
    // untouched would show up as a mismatch.
    std::vector<float> values(box.size[0] * box.size[1] * box.size[2]);
    const std::vector<std::string> lines =
        array.Read(box, values.data(), [](double) { return true; });
    if (unreadable != nullptr) {
        *unreadable = lines;
    }
    return values;
}

// Takes voxel coordinates and a chunk index, both in x, y, z order. Integer division finds the
// chunk: x 4 lies in chunk 2 and y 3 in chunk 1.
bool InChunk(std::size_t x, std::size_t y, std::size_t z, const Index3& chunk) {
    return x / Chunks[0] == chunk[0] && y / Chunks[1] == chunk[1] && z / Chunks[2] == chunk[2];
}

class ZarrCodecCaseTest : public testing::TestWithParam<CodecCase> {};

TEST_P(ZarrCodecCaseTest, EveryVoxelReadsBackAndAMissingChunkIsTheFillValue) {
    const TemporaryWorkingDirectory directory;
    const CodecCase& codec = GetParam();
    // Covers x 2 to 3, y 3 and z 0 to 1. It is partial along y, so the fill also has to stop at
    // the array's edge.
    const Index3 missing = {1, 1, 0};
    WriteArray(directory.Path() / "array", codec, 0, ".",
               [&](const Index3& chunk) { return chunk == missing; });
    const ZarrArray array = ZarrArray::Open(directory.Path() / "array");
    std::vector<std::string> unreadable;
    const std::vector<float> values = ReadAll(array, &unreadable);
    // A missing chunk is not an error, so no line may be reported. The macro evaluates the message
    // just when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(unreadable.empty()) << unreadable.front();
    const bool signedType = codec.dtype[1] == 'i' || codec.dtype[1] == 'f';
    std::size_t index = 0;
    for (std::size_t z = 0; z < Size[2]; ++z) {
        for (std::size_t y = 0; y < Size[1]; ++y) {
            for (std::size_t x = 0; x < Size[0]; ++x, ++index) {
                const float expected =
                    InChunk(x, y, z, missing) ? Fill : ValueAt(x, y, z, signedType);
                ASSERT_EQ(values[index], expected) << "voxel " << x << ", " << y << ", " << z;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ZarrCodecCaseTest, testing::ValuesIn(CodecCases),
                         [](const testing::TestParamInfo<CodecCase>& param) {
                             // GoogleTest needs unique names of letters, digits and underscores,
                             // so the name field has to keep to that.
                             return std::string(param.param.name);
                         });

TEST(ZarrArrayTest, ABoxAcrossChunksHoldsItsOwnVoxelsWithLeadingAxesAndSlashKeys) {
    const TemporaryWorkingDirectory directory;
    WriteArray(directory.Path() / "array", CodecCases[3], 2, "/");
    const ZarrArray array = ZarrArray::Open(directory.Path() / "array");
    EXPECT_EQ(array.LeadingAxes(), 2u);
    // Spans x 1 to 3, y 2 to 3 and z 1 to 2. It crosses a chunk border on every axis, at x 2, y 3
    // and z 2, so its 12 voxels come from eight chunks, each with its own offset into the result.
    const ZarrArray::Box box = {{1, 2, 1}, {3, 2, 2}};
    const std::vector<float> values = ReadAll(array, nullptr, box);
    std::size_t index = 0;
    for (std::size_t z = 1; z < 3; ++z) {
        for (std::size_t y = 2; y < 4; ++y) {
            for (std::size_t x = 1; x < 4; ++x, ++index) {
                EXPECT_EQ(values[index], ValueAt(x, y, z, false));
            }
        }
    }
}

TEST(ZarrArrayTest, ACorruptChunkIsOneLineNamingItAndItsRegionIsEmpty) {
    const TemporaryWorkingDirectory directory;
    const std::filesystem::path folder = directory.Path() / "array";
    WriteArray(folder, CodecCases[5], 0, ".");
    // Replaces a good chunk, {2, 0, 1} in x, y, z, so the metadata stays valid and the damage is
    // confined to one region.
    WriteText(folder / "1.0.2", "not a blosc buffer at all");
    // Decodes, but to fewer bytes than a chunk holds.
    WriteBytes(folder / "0.1.0", ChunkCompression::Blosc(Bytes(8, 1), "zstd", 4));
    // Opening has to succeed with both bad files in place; their failure shows up in the lines
    // Read returns. The short chunk decodes to 8 bytes where 12 floats need 48.
    const ZarrArray array = ZarrArray::Open(folder);
    std::vector<std::string> unreadable;
    const std::vector<float> values = ReadAll(array, &unreadable);
    ASSERT_EQ(unreadable.size(), 2u);
    // The lines come in key order, z first, so 0.1.0 precedes 1.0.2 although it was damaged
    // second.
    EXPECT_NE(unreadable[0].find((folder / "0.1.0").string()), std::string::npos) << unreadable[0];
    EXPECT_NE(unreadable[1].find((folder / "1.0.2").string()), std::string::npos) << unreadable[1];
    for (const std::string& line : unreadable) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    std::size_t index = 0;
    for (std::size_t z = 0; z < Size[2]; ++z) {
        for (std::size_t y = 0; y < Size[1]; ++y) {
            for (std::size_t x = 0; x < Size[0]; ++x, ++index) {
                // Both regions have to be the fill value throughout, including the part of 0.1.0
                // that its 8 decoded bytes could have filled.
                const bool lost = InChunk(x, y, z, {2, 0, 1}) || InChunk(x, y, z, {0, 1, 0});
                ASSERT_EQ(values[index], lost ? Fill : ValueAt(x, y, z, true));
            }
        }
    }
}

struct RefusedArrayCase {
    const char* name;
    const char* metadata;
    const char* expected;
};

// In two_channels the second leading length is 2, where one is the limit, and two_axes lacks the
// third axis a volume needs. separator_as_number asks just that the message name the file,
// .zarray.
const RefusedArrayCase RefusedArrays[] = {
    {"int32", R"({"zarr_format": 2, "shape": [2, 2, 2], "chunks": [2, 2, 2], "dtype": "<i4",
        "compressor": null, "fill_value": 0, "order": "C", "filters": null})",
     "dtype '<i4' is not supported"},
    {"lzma", R"({"zarr_format": 2, "shape": [2, 2, 2], "chunks": [2, 2, 2], "dtype": "<u2",
        "compressor": {"id": "lzma"}, "fill_value": 0, "order": "C", "filters": null})",
     "compressor 'lzma' is not supported"},
    {"blosc_snappy", R"({"zarr_format": 2, "shape": [2, 2, 2], "chunks": [2, 2, 2],
        "dtype": "<u2", "compressor": {"id": "blosc", "cname": "snappy"}, "fill_value": 0,
        "order": "C", "filters": null})",
     "blosc with snappy is not supported"},
    {"fortran_order", R"({"zarr_format": 2, "shape": [2, 2, 2], "chunks": [2, 2, 2],
        "dtype": "<u2", "compressor": null, "fill_value": 0, "order": "F", "filters": null})",
     "only C order"},
    {"two_channels", R"({"zarr_format": 2, "shape": [1, 2, 2, 2, 2], "chunks": [1, 1, 2, 2, 2],
        "dtype": "<u2", "compressor": null, "fill_value": 0, "order": "C", "filters": null})",
     "one time point and one channel"},
    {"two_axes", R"({"zarr_format": 2, "shape": [2, 2], "chunks": [2, 2], "dtype": "<u2",
        "compressor": null, "fill_value": 0, "order": "C", "filters": null})",
     "at least three"},
    {"zarr_v3", R"({"zarr_format": 3})", "only Zarr format 2"},
    {"broken_json", R"({"zarr_format": 2, "shape": [)", "not JSON"},
    {"shape_of_text", R"({"zarr_format": 2, "shape": "big", "chunks": [2, 2, 2], "dtype": "<u2",
        "compressor": null, "fill_value": 0, "order": "C", "filters": null})",
     "'shape' is not a list"},
    {"separator_as_number", R"({"zarr_format": 2, "shape": [2, 2, 2], "chunks": [2, 2, 2],
        "dtype": "<u2", "compressor": null, "dimension_separator": 5})",
     ".zarray"},
};

class RefusedArrayTest : public testing::TestWithParam<RefusedArrayCase> {};

// No chunk is written, so the refusal has to come from the metadata alone, while opening.
TEST_P(RefusedArrayTest, OpeningSaysWhyInOneLine) {
    const TemporaryWorkingDirectory directory;
    WriteText(directory.Path() / "array" / ".zarray", GetParam().metadata);
    try {
        ZarrArray::Open(directory.Path() / "array");
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not swallow it. An exception of another type passes the handler and fails the
        // test too.
        FAIL() << "opened";
    } catch (const ImportError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Metadata, RefusedArrayTest, testing::ValuesIn(RefusedArrays),
                         [](const testing::TestParamInfo<RefusedArrayCase>& param) {
                             return std::string(param.param.name);
                         });

// Two levels of the hand-written array (the second is the first again, which is enough for
// geometry) under the given axes, scales and translations.
void WritePyramid(const std::filesystem::path& folder, const std::string& axes,
                  const std::string& datasets, std::size_t leading, const std::string& extra = "") {
    // leading has to match the axes text, which has one entry per array axis: five for 2, three
    // for 0.
    WriteArray(folder / "0", CodecCases[3], leading, "/");
    WriteArray(folder / "1", CodecCases[3], leading, "/");
    // extra is pasted in after the multiscales list, so text given there has to start with a
    // comma.
    WriteText(folder / ".zattrs", "{\"multiscales\": [{\"version\": \"0.4\", \"axes\": " + axes +
                                      ", \"datasets\": " + datasets + "}]" + extra + "}");
}

const char* const ZyxMicrometres =
    R"([{"name": "z", "type": "space", "unit": "micrometer"},
        {"name": "y", "type": "space", "unit": "micrometer"},
        {"name": "x", "type": "space", "unit": "micrometer"}])";

TEST(OmeZarrStoreTest, LevelsTakeTheirScalesTranslationsAndUnits) {
    const TemporaryWorkingDirectory directory;
    const std::filesystem::path folder = directory.Path() / "image.ome.zarr";
    WritePyramid(folder,
                 R"([{"name": "t", "type": "time"}, {"name": "c", "type": "channel"},
                     {"name": "z", "type": "space", "unit": "micrometer"},
                     {"name": "y", "type": "space", "unit": "micrometer"},
                     {"name": "x", "type": "space", "unit": "micrometer"}])",
                 R"([{"path": "0", "coordinateTransformations": [
                        {"type": "scale", "scale": [1, 1, 4, 3, 2]}]},
                     {"path": "1", "coordinateTransformations": [
                        {"type": "scale", "scale": [1, 1, 4, 3, 2]},
                        {"type": "translation", "translation": [0, 0, 100, 200, 300]}]}])",
                 2);
    ASSERT_TRUE(OmeZarrStore::IsStore(folder));
    const OmeZarrStore store = OmeZarrStore::Open(folder);
    ASSERT_EQ(store.Levels().size(), 2u);
    const VolumeGeometry& second = store.Levels()[1].geometry;
    EXPECT_EQ(second.size, Size);
    // Scales follow the axes, so the last of 1, 1, 4, 3, 2 belongs to x: 2 micrometres are 0.002
    // mm.
    EXPECT_DOUBLE_EQ(second.spacing[0], 0.002);
    EXPECT_DOUBLE_EQ(second.spacing[1], 0.003);
    EXPECT_DOUBLE_EQ(second.spacing[2], 0.004);
    // Without the importer's placement the index axes run along the viewer's, as for raw data:
    // x toward the patient's right (-L), y toward the back, z toward the feet (-S).
    EXPECT_DOUBLE_EQ(second.origin[0], -0.3);
    EXPECT_DOUBLE_EQ(second.origin[1], 0.2);
    EXPECT_DOUBLE_EQ(second.origin[2], -0.1);
    EXPECT_FALSE(store.HounsfieldUnits());
}

TEST(OmeZarrStoreTest, TheScanReaderReadsTheFinestLevel) {
    const TemporaryWorkingDirectory directory;
    const std::filesystem::path folder = directory.Path() / "image.ome.zarr";
    WritePyramid(folder, ZyxMicrometres,
                 R"([{"path": "0", "coordinateTransformations": [
                        {"type": "scale", "scale": [500, 500, 500]}]},
                     {"path": "1", "coordinateTransformations": [
                        {"type": "scale", "scale": [500, 500, 500]}]}])",
                 0, R"(, "corvane": {"modality": "CT"})");
    ProgressReporter progress(false);
    ImportOptions options;
    options.scanPath = folder.string();
    const Scan scan = ScanReader(progress).Read(options);
    // The "CT" modality in the store's own metadata has to be enough, as the options set nothing
    // but the path.
    EXPECT_TRUE(scan.isCt);
    EXPECT_EQ(FloatsOf(scan.voxels)->GetLargestPossibleRegion().GetSize()[0], Size[0]);
    EXPECT_DOUBLE_EQ(FloatsOf(scan.voxels)->GetSpacing()[0], 0.5);
    // The buffer runs x first, so Size[0] + 1 is index 6, the voxel at 1, 1, 0, whose value is 1 +
    // 5 + 8 = 14.
    EXPECT_EQ(FloatsOf(scan.voxels)->GetBufferPointer()[Size[0] + 1], ValueAt(1, 1, 0, false));
}

struct RefusedStoreCase {
    const char* name;
    const char* axes;
    const char* datasets;
    const char* expected;
};

// WritePyramid makes arrays 0 and 1, so path 9 in missing_array leads nowhere, while ../0 would
// leave the store. xyz_axes is refused for its order, as the arrays are stored z, y, x. In
// levels_disagree both levels have 5 voxels along x, which makes 5 micrometres against 2.5.
const RefusedStoreCase RefusedStores[] = {
    // The second level claims half the first one's extent: its voxels are as fine.
    {"levels_disagree", ZyxMicrometres,
     R"([{"path": "0", "coordinateTransformations": [{"type": "scale", "scale": [1, 1, 1]}]},
         {"path": "1", "coordinateTransformations": [{"type": "scale", "scale": [1, 1, 0.5]}]}])",
     "its levels disagree: level 1"},
    {"xyz_axes",
     R"([{"name": "x", "type": "space"}, {"name": "y", "type": "space"},
         {"name": "z", "type": "space"}])",
     R"([{"path": "0"}, {"path": "1"}])", "axes 'xyz'"},
    {"unknown_unit",
     R"([{"name": "z", "unit": "parsec"}, {"name": "y", "unit": "parsec"},
         {"name": "x", "unit": "parsec"}])",
     R"([{"path": "0"}, {"path": "1"}])", "unit 'parsec'"},
    {"path_outside", ZyxMicrometres, R"([{"path": "../0"}])", "without a path inside"},
    {"no_datasets", ZyxMicrometres, R"([])", "no datasets"},
    {"missing_array", ZyxMicrometres, R"([{"path": "0"}, {"path": "9"}])", "cannot read"},
    {"zero_scale", ZyxMicrometres,
     R"([{"path": "0", "coordinateTransformations": [{"type": "scale", "scale": [0, 1, 1]}]}])",
     "spacing"},
};

class RefusedStoreTest : public testing::TestWithParam<RefusedStoreCase> {};

// The arrays written here are readable on their own, so the refusal comes from .zattrs or from how
// it fits them.
TEST_P(RefusedStoreTest, OpeningSaysWhyInOneLine) {
    const TemporaryWorkingDirectory directory;
    const std::filesystem::path folder = directory.Path() / "image.ome.zarr";
    WritePyramid(folder, GetParam().axes, GetParam().datasets, 0);
    try {
        OmeZarrStore::Open(folder);
        FAIL() << "opened";
    } catch (const ImportError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Pyramids, RefusedStoreTest, testing::ValuesIn(RefusedStores),
                         [](const testing::TestParamInfo<RefusedStoreCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace Corvane::Testing
