// Zarr v3 arrays and NGFF 0.5 images written by hand, byte by byte with the codec libraries:
// both chunk key encodings, the compressors, crc32c, and shards with their index at either end,
// read back voxel for voxel; and the damage a shard or a checksum can carry.

#include "ChunkCompression.h"
#include "ImportError.h"
#include "OmeZarrStore.h"
#include "ZarrArray.h"
#include "ZarrChecksum.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Index3 = ZarrArray::Index3;

// x, y, z: edge chunks and edge shards are partial on every axis.
const Index3 Size = {5, 4, 3};
// Over Size this makes 3 x 2 x 2 chunks, the chunkCount that WriteArray spells out.
const Index3 Chunks = {2, 3, 2};
// A shard spans 4 x 6 x 2 voxels, so the array needs 2 x 1 x 2 shards. The shard loops in
// WriteArray rely on these numbers.
const Index3 ChunksPerShard = {2, 2, 1};
// Below every value ValueAt gives and different from the zero padding, so a voxel that was filled
// can't pass for one that was stored.
const std::uint16_t Fill = 9;

// The steps of 1, 5 and 20 match Size, so each voxel has a value of its own, from 300 to 359. All
// of them need both bytes, so a mistaken byte order shows.
std::uint16_t ValueAt(std::size_t x, std::size_t y, std::size_t z) {
    return static_cast<std::uint16_t>(x + 5 * y + 20 * z + 300);
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a test opens it.
void WriteBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Lowest byte first, whatever the host's order: 300 in 4 bytes is 2c 01 00 00.
void AppendLittle(Bytes& bytes, std::uint64_t number, int count) {
    for (int index = 0; index < count; ++index) {
        bytes.push_back(static_cast<unsigned char>(number >> (8 * index)));
    }
}

// Works on its own copy. The checksum is computed before the append begins, so it covers just the
// original bytes.
Bytes WithChecksum(Bytes bytes) {
    AppendLittle(bytes, ZarrChecksum::Crc32c(bytes.data(), bytes.size()), 4);
    return bytes;
}

Bytes Gzip(const Bytes& bytes) {
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own.
    return ChunkCompression::Deflated(bytes, 16 + MAX_WBITS);
}

Bytes Zstd(const Bytes& bytes) {
    return ChunkCompression::Zstd(bytes);
}

Bytes Blosc(const Bytes& bytes) {
    return ChunkCompression::Blosc(bytes, "lz4", 2);
}

// One way to lay out the same array. The metadata text and the function that produces the bytes
// are separate fields, so they must be changed together.
struct Format3Case {
    const char* name;
    // The codecs after the array's bytes, as zarr.json lists them, and what they do.
    const char* compressors;
    // Must apply the codecs in the order compressors lists them, since the reader undoes them in
    // reverse.
    std::function<Bytes(const Bytes&)> compress;
    bool bigEndian;
    // "default" (c/ and /) or "v2" (.).
    const char* keyEncoding;
    // When false, the two index fields below have no effect.
    bool sharded;
    bool indexAtEnd;
    bool indexChecksummed;
};

// The damage and image tests pick entries 3 and 4 by position, so new cases belong at the end.
const Format3Case Format3Cases[] = {
    {"DefaultKeysZstd", R"(, {"name": "zstd", "configuration": {"level": 3}})", Zstd, false,
     "default", false, true, false},
    {"V2KeysGzipChecksummed",
     R"(, {"name": "gzip", "configuration": {"level": 1}}, {"name": "crc32c"})",
     [](const Bytes& bytes) { return WithChecksum(Gzip(bytes)); }, false, "v2", false, true, false},
    {"BigEndianUncompressed", "", [](const Bytes& bytes) { return bytes; }, true, "default", false,
     true, false},
    {"ShardsIndexAtTheEndWithChecksum",
     R"(, {"name": "blosc", "configuration": {"cname": "lz4", "clevel": 5, "shuffle": "shuffle",
         "typesize": 2, "blocksize": 0}})",
     Blosc, false, "default", true, true, true},
    {"ShardsIndexAtTheStartBigEndian", "", [](const Bytes& bytes) { return bytes; }, true,
     "default", true, false, false},
};

// The chunk's values, its full size, padded with zeros beyond the array.
Bytes ChunkBytes(const Index3& chunk, bool bigEndian) {
    // x runs fastest, which is the last axis in zarr.json because shapes are written there as z,
    // y, x.
    Bytes bytes;
    for (std::size_t z = 0; z < Chunks[2]; ++z) {
        for (std::size_t y = 0; y < Chunks[1]; ++y) {
            for (std::size_t x = 0; x < Chunks[0]; ++x) {
                const Index3 at = {chunk[0] * Chunks[0] + x, chunk[1] * Chunks[1] + y,
                                   chunk[2] * Chunks[2] + z};
                // Chunk (2, 1, 1) starts at voxel (4, 3, 2), the last one of the array, so 11 of
                // its 12 values are padding.
                const bool inside = at[0] < Size[0] && at[1] < Size[1] && at[2] < Size[2];
                const std::uint16_t value = inside ? ValueAt(at[0], at[1], at[2]) : 0;
                // 300 is 0x012c: big-endian gives 01 2c, little-endian 2c 01.
                bytes.push_back(static_cast<unsigned char>(bigEndian ? value >> 8 : value));
                bytes.push_back(static_cast<unsigned char>(bigEndian ? value : value >> 8));
            }
        }
    }
    return bytes;
}

// Indices are kept as x, y, z but a key names z first: index (0, 0, 1) is c/1/0/0 by default and
// 1.0.0 in the v2 encoding. For a sharded array the index is that of the shard.
std::string Key(const Format3Case& format, const Index3& index) {
    const bool v2 = std::string(format.keyEncoding) == "v2";
    const std::string separator = v2 ? "." : "/";
    return (v2 ? "" : "c/") + std::to_string(index[2]) + separator + std::to_string(index[1]) +
           separator + std::to_string(index[0]);
}

// Reverses to the z, y, x order of the metadata: Size becomes [3, 4, 5].
std::string ShapeText(const Index3& size) {
    return "[" + std::to_string(size[2]) + ", " + std::to_string(size[1]) + ", " +
           std::to_string(size[0]) + "]";
}

// Writes the array; the chunk at `missing` is left out (of its shard, when sharded).
void WriteArray(const fs::path& folder, const Format3Case& format, const Index3& missing) {
    const std::string bytesCodec =
        std::string(R"({"name": "bytes", "configuration": {"endian": ")") +
        (format.bigEndian ? "big" : "little") + R"("}})";
    // The bytes codec comes first because it turns the array into bytes for the others to work on.
    // Each compressors text begins with its own comma, so an empty one still leaves a valid list.
    const std::string chunkCodecs = "[" + bytesCodec + format.compressors + "]";
    std::string codecs = chunkCodecs;
    Index3 gridChunk = Chunks;
    // With shards the array's grid describes whole shards, 4 x 6 x 2 voxels, and the chunk shape
    // and codecs move inside the sharding codec. The index is declared little-endian even when the
    // voxels are big-endian, as AppendLittle writes it.
    if (format.sharded) {
        gridChunk = {Chunks[0] * ChunksPerShard[0], Chunks[1] * ChunksPerShard[1],
                     Chunks[2] * ChunksPerShard[2]};
        codecs = R"([{"name": "sharding_indexed", "configuration": {"chunk_shape": )" +
                 ShapeText(Chunks) + R"(, "codecs": )" + chunkCodecs +
                 R"(, "index_codecs": [{"name": "bytes", "configuration": {"endian": "little"}})" +
                 (format.indexChecksummed ? R"(, {"name": "crc32c"})" : "") +
                 R"(], "index_location": ")" + (format.indexAtEnd ? "end" : "start") + R"("}}])";
    }
    WriteText(folder / "zarr.json",
              R"({"zarr_format": 3, "node_type": "array", "shape": )" + ShapeText(Size) +
                  R"(, "data_type": "uint16", "chunk_grid": {"name": "regular", "configuration":
                  {"chunk_shape": )" +
                  ShapeText(gridChunk) + R"(}}, "chunk_key_encoding": {"name": ")" +
                  format.keyEncoding + R"("}, "fill_value": )" + std::to_string(Fill) +
                  R"(, "codecs": )" + codecs + "}");
    // Size divided by Chunks, rounded up on each axis.
    const Index3 chunkCount = {3, 2, 2};
    if (!format.sharded) {
        for (std::size_t z = 0; z < chunkCount[2]; ++z) {
            for (std::size_t y = 0; y < chunkCount[1]; ++y) {
                for (std::size_t x = 0; x < chunkCount[0]; ++x) {
                    // A chunk that isn't stored simply has no file. An index outside the grid,
                    // such as (9, 9, 9), matches no chunk and leaves nothing out.
                    if (Index3{x, y, z} != missing) {
                        WriteBytes(folder / Key(format, {x, y, z}),
                                   format.compress(ChunkBytes({x, y, z}, format.bigEndian)));
                    }
                }
            }
        }
        return;
    }
    const std::size_t slots = ChunksPerShard[0] * ChunksPerShard[1] * ChunksPerShard[2];
    // Each slot has an offset and a length of 8 bytes each: 64 bytes for the 4 slots, 68 with the
    // checksum.
    const std::size_t indexBytes = 16 * slots + (format.indexChecksummed ? 4 : 0);
    for (std::size_t sz = 0; sz < 2; ++sz) {
        for (std::size_t sy = 0; sy < 1; ++sy) {
            for (std::size_t sx = 0; sx < 2; ++sx) {
                Bytes data;
                Bytes index;
                for (std::size_t slot = 0; slot < slots; ++slot) {
                    // Slots run with x fastest, then y. Shards are one chunk deep, so sz is also
                    // the chunk's z. Slot 1 of the shard at sx = 1 is chunk x = 3, beyond the
                    // array's three, and stays empty.
                    const Index3 chunk = {sx * 2 + slot % 2, sy * 2 + slot / 2, sz};
                    const bool stored =
                        chunk[0] < chunkCount[0] && chunk[1] < chunkCount[1] && chunk != missing;
                    if (!stored) {
                        // Offset and length with all bits set mark a chunk that isn't stored. The
                        // entry must still be written, because a chunk is found by its slot's
                        // place in the index.
                        AppendLittle(index, ~std::uint64_t{0}, 8);
                        AppendLittle(index, ~std::uint64_t{0}, 8);
                        continue;
                    }
                    const Bytes encoded = format.compress(ChunkBytes(chunk, format.bigEndian));
                    // Offsets count from the start of the shard, so an index at the front pushes
                    // them back by its own size: the first stored chunk is then at 64 instead of
                    // 0.
                    AppendLittle(index, data.size() + (format.indexAtEnd ? 0 : indexBytes), 8);
                    AppendLittle(index, encoded.size(), 8);
                    data.insert(data.end(), encoded.begin(), encoded.end());
                }
                // Done after the last slot, as the checksum covers the finished entries.
                if (format.indexChecksummed) {
                    index = WithChecksum(index);
                }
                Bytes shard = format.indexAtEnd ? data : index;
                const Bytes& rest = format.indexAtEnd ? index : data;
                shard.insert(shard.end(), rest.begin(), rest.end());
                WriteBytes(folder / Key(format, {sx, sy, sz}), shard);
            }
        }
    }
}

// The buffer is sized from Size but the box from the array, so the array must have that size, as
// those of WriteArray do. Chunks that failed to read are reported through unreadable.
std::vector<float> ReadAll(const ZarrArray& array, std::vector<std::string>& unreadable) {
    ZarrArray::Box box;
    box.size = array.Size();
    std::vector<float> values(Size[0] * Size[1] * Size[2]);
    unreadable = array.Read(box, values.data(), nullptr, 2);
    return values;
}

class ZarrFormat3Test : public testing::TestWithParam<Format3Case> {};

TEST_P(ZarrFormat3Test, EveryVoxelReadsBackAndAChunkNotStoredIsTheFillValue) {
    const TemporaryWorkingDirectory directory;
    const fs::path folder = directory.Path() / "array";
    // This chunk covers x 2 to 3, y 3 to 5 and z 0 to 1. Only y = 3 lies inside the array, so four
    // voxels are expected to hold the fill value.
    const Index3 missing = {1, 1, 0};
    WriteArray(folder, GetParam(), missing);
    const ZarrArray array = ZarrArray::Open(folder);
    // Asserted before reading, since ReadAll's buffer has room for Size only.
    ASSERT_EQ(array.Size(), Size);
    std::vector<std::string> unreadable;
    const std::vector<float> values = ReadAll(array, unreadable);
    // The message is evaluated only when the list has an entry, so front() is never called on an
    // empty one.
    EXPECT_TRUE(unreadable.empty()) << unreadable.front();
    for (std::size_t z = 0; z < Size[2]; ++z) {
        for (std::size_t y = 0; y < Size[1]; ++y) {
            for (std::size_t x = 0; x < Size[0]; ++x) {
                // Whole-number division gives the chunk a voxel belongs to: x = 3 is in chunk 1.
                const bool inMissing = x / Chunks[0] == missing[0] && y / Chunks[1] == missing[1] &&
                                       z / Chunks[2] == missing[2];
                const float expected = inMissing ? Fill : ValueAt(x, y, z);
                ASSERT_EQ(values[(z * Size[1] + y) * Size[0] + x], expected)
                    << x << ", " << y << ", " << z;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZarrFormat3Test, testing::ValuesIn(Format3Cases),
                         [](const testing::TestParamInfo<Format3Case>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

// 0xe3069283 is the published check value of CRC-32C for these nine digits.
TEST(ZarrChecksumTest, Crc32cOfTheCheckString) {
    const std::string text = "123456789";
    EXPECT_EQ(ZarrChecksum::Crc32c(reinterpret_cast<const unsigned char*>(text.data()), 9),
              0xe3069283u);
}

// A shard whose index lies, or whose chunk's checksum fails, costs that shard's chunks and is
// named; the other shards still read.
TEST(ZarrFormat3Test, DamageToAShardIsNamedAndTheRestReads) {
    struct Damage {
        const char* name;
        const Format3Case& format;
        std::function<void(Bytes& shard)> apply;
        const char* message;
    };
    const Format3Case& checksummedAtEnd = Format3Cases[3];
    const Format3Case& plainAtStart = Format3Cases[4];
    // The first damage flips a bit in the stored checksum, which ends the file when the index
    // does. The second sets byte 6 of a little-endian offset, making it 0x7f times 2 to the 48th
    // and more. The third leaves 10 bytes where the index alone needs 68.
    const Damage damages[] = {
        {"index checksum", checksummedAtEnd, [](Bytes& shard) { shard.back() ^= 1; },
         "its index does not match its crc32c checksum"},
        // The first entry's offset, at the file's start.
        {"offset beyond the data", plainAtStart, [](Bytes& shard) { shard[6] = 0x7f; },
         "outside the shard's data"},
        {"cut short", checksummedAtEnd, [](Bytes& shard) { shard.resize(10); },
         "fewer than its index"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const TemporaryWorkingDirectory directory;
        const fs::path folder = directory.Path() / "array";
        // Every chunk is stored, so a fill value read back can come only from the damage.
        WriteArray(folder, damage.format, {9, 9, 9});
        // The shard at z = 1, y = 0, x = 0, holding the voxels at z = 2 with x from 0 to 3.
        const fs::path shardFile = folder / "c/1/0/0";
        std::ifstream stream(shardFile, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        Bytes shard((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The same file is rewritten below, so the reading stream is closed first.
        stream.close();
        damage.apply(shard);
        WriteBytes(shardFile, shard);
        std::vector<std::string> unreadable;
        const std::vector<float> values = ReadAll(ZarrArray::Open(folder), unreadable);
        ASSERT_FALSE(unreadable.empty());
        EXPECT_NE(unreadable.front().find(damage.message), std::string::npos) << unreadable.front();
        EXPECT_NE(unreadable.front().find(shardFile.string()), std::string::npos);
        // The first voxel lies in shard c/0/0/0, which is intact.
        EXPECT_EQ(values[0], ValueAt(0, 0, 0));
        // Index 2 * 5 * 4 = 40 is voxel (0, 0, 2), in the first chunk of the damaged shard.
        EXPECT_EQ(values[2 * Size[0] * Size[1]], Fill);
    }
}

TEST(ZarrFormat3Test, AnNgff05ImageOpensFromItsGroup) {
    const TemporaryWorkingDirectory directory;
    const fs::path folder = directory.Path() / "image.ome.zarr";
    // The folder name is the dataset path that the group's metadata gives below.
    WriteArray(folder / "0", Format3Cases[3], {9, 9, 9});
    WriteText(folder / "zarr.json", R"({"zarr_format": 3, "node_type": "group", "attributes":
        {"ome": {"version": "0.5", "multiscales": [{"axes": [
            {"name": "z", "type": "space", "unit": "millimeter"},
            {"name": "y", "type": "space", "unit": "millimeter"},
            {"name": "x", "type": "space", "unit": "millimeter"}],
         "datasets": [{"path": "0", "coordinateTransformations":
            [{"type": "scale", "scale": [3, 2, 0.5]}]}]}]}}})");
    ASSERT_TRUE(OmeZarrStore::IsStore(folder));
    const OmeZarrStore store = OmeZarrStore::Open(folder);
    // The scale is listed in the order of the axes, z, y, x, while spacing is x first: 0.5 is the
    // last scale and the first spacing.
    EXPECT_DOUBLE_EQ(store.Levels()[0].geometry.spacing[0], 0.5);
    EXPECT_DOUBLE_EQ(store.Levels()[0].geometry.spacing[2], 3.0);
    const Scan scan = store.ReadLevel(0, nullptr);
    EXPECT_TRUE(scan.warnings.empty());
}

// A zarr.json that must be refused, and a piece of the message that says why.
struct RefusedFormat3Case {
    const char* name;
    const char* metadata;
    const char* expected;
};

// Each entry breaks one rule: a codec ahead of the bytes codec, a shard edge of 4 that chunks of 3
// don't divide, an unsupported data type, and a group where an array is wanted. No chunks are
// written, so the refusal has to come from the metadata alone.
const RefusedFormat3Case RefusedFormat3[] = {
    {"transpose", R"({"zarr_format": 3, "node_type": "array", "shape": [2, 2, 2],
        "data_type": "uint8", "chunk_grid": {"name": "regular", "configuration":
        {"chunk_shape": [2, 2, 2]}}, "codecs": [{"name": "transpose"}, {"name": "bytes"}]})",
     "before the array's bytes"},
    {"shards_not_whole", R"({"zarr_format": 3, "node_type": "array", "shape": [4, 4, 4],
        "data_type": "uint8", "chunk_grid": {"name": "regular", "configuration":
        {"chunk_shape": [4, 4, 4]}}, "codecs": [{"name": "sharding_indexed", "configuration":
        {"chunk_shape": [3, 4, 4], "codecs": [{"name": "bytes"}],
         "index_codecs": [{"name": "bytes"}]}}]})",
     "not whole numbers of chunks"},
    {"int64", R"({"zarr_format": 3, "node_type": "array", "shape": [2, 2, 2],
        "data_type": "int64", "chunk_grid": {"name": "regular", "configuration":
        {"chunk_shape": [2, 2, 2]}}, "codecs": [{"name": "bytes"}]})",
     "dtype 'int64' is not supported"},
    {"group", R"({"zarr_format": 3, "node_type": "group"})", "not an array"},
};

TEST(ZarrFormat3Test, ArraysItCannotReadAreRefusedInOneLine) {
    for (const RefusedFormat3Case& refused : RefusedFormat3) {
        SCOPED_TRACE(refused.name);
        const TemporaryWorkingDirectory directory;
        WriteText(directory.Path() / "array" / "zarr.json", refused.metadata);
        try {
            ZarrArray::Open(directory.Path() / "array");
            // Reached only if Open returns. An exception of another type isn't caught here and
            // fails the test too.
            ADD_FAILURE() << "opened";
        } catch (const ImportError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(refused.expected), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace Corvane::Testing
