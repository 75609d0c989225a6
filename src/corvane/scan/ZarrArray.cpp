/*
 * Reads and writes the chunks of a Zarr array on disk as floats. Opening turns either metadata
 * format into the same fields, which one constructor checks and reverses into x, y, z order, so
 * the later arithmetic can rely on non-zero, bounded sizes. A read finds the chunks that meet the
 * box, shares them out among threads, fetches each one's bytes from its own file or its shard,
 * decodes them and copies the overlap into the caller's buffer. A chunk that fails leaves a line
 * of text and the fill value instead of ending the read.
 */
#include "ZarrArray.h"

#include "CheckedProduct.h"
#include "ImportError.h"
#include "InputFile.h"
#include "StoreFile.h"
#include "ZarrChecksum.h"
#include "ZarrChunkListing.h"
#include "ZarrFormat3.h"

#include "corvane/platform/JsonText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace Corvane {

namespace {

// The last three entries of the metadata lists are the spatial axes; whatever stands before them
// is a leading axis.
const std::size_t Dimensions = 3;

// Ties an element type to its dtype code, without the byte-order character, and to its readable
// name.
struct TypeName {
    ZarrArray::ElementType type;
    const char* code;
    const char* name;
};

// Create takes the found row without checking for a miss, so each ElementType needs a row here.
const std::array<TypeName, 4> TypeNames = {{{ZarrArray::ElementType::UInt8, "u1", "uint8"},
                                            {ZarrArray::ElementType::Int16, "i2", "int16"},
                                            {ZarrArray::ElementType::UInt16, "u2", "uint16"},
                                            {ZarrArray::ElementType::Float32, "f4", "float32"}}};

// A single negative, fractional or non-numeric entry rejects the whole list: it is emptied, and
// the length check below then throws as it does for a missing key.
std::vector<std::size_t> Counts(const nlohmann::json& metadata, const char* key,
                                const std::string& source) {
    const auto found = metadata.find(key);
    std::vector<std::size_t> counts;
    if (found != metadata.end() && found->is_array()) {
        for (const nlohmann::json& count : *found) {
            if (!count.is_number_unsigned()) {
                counts.clear();
                break;
            }
            counts.push_back(count.get<std::size_t>());
        }
    }
    if (counts.size() < Dimensions) {
        throw ImportError(source + ": '" + key + "' is not a list of at least three whole numbers");
    }
    return counts;
}

// JSON has no NaN number, so that value arrives as a string. A missing or null fill value becomes
// 0.
float FillValue(const nlohmann::json& metadata) {
    const nlohmann::json fill = metadata.value("fill_value", nlohmann::json());
    if (fill.is_number()) {
        return fill.get<float>();
    }
    if (fill.is_string() && fill.get<std::string>() == "NaN") {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return 0.0f;
}

// Elements are copied out byte by byte with memcpy because the buffer need not be aligned for T.
// The caller must supply count * sizeof(T) bytes.
template <typename T>
void Convert(const unsigned char* bytes, std::size_t count, bool swap, float* values) {
    for (std::size_t index = 0; index < count; ++index) {
        unsigned char element[sizeof(T)];
        std::memcpy(element, bytes + index * sizeof(T), sizeof(T));
        if (swap) {
            std::reverse(std::begin(element), std::end(element));
        }
        T value;
        std::memcpy(&value, element, sizeof(T));
        values[index] = static_cast<float>(value);
    }
}

// The number 1 keeps its set bit in the first byte on a little-endian host and in the last byte on
// a big-endian one.
bool HostIsBigEndian() {
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Little-endian whatever the host, rounded and clamped into the type.
template <typename T> void Store(const std::vector<float>& values, unsigned char* bytes) {
    const bool swap = HostIsBigEndian();
    for (std::size_t index = 0; index < values.size(); ++index) {
        T value;
        if constexpr (std::is_integral_v<T>) {
            const float lowest = static_cast<float>(std::numeric_limits<T>::lowest());
            const float highest = static_cast<float>(std::numeric_limits<T>::max());
            // NaN would pass through the clamp, and converting it to an integer is undefined, so
            // it becomes 0 first.
            const float number = std::isnan(values[index]) ? 0.0f : values[index];
            // The clamp comes before the cast because a float outside the integer's range has no
            // defined conversion. For uint8, 300.4 rounds to 300 and is stored as 255, and -3 is
            // stored as 0.
            value = static_cast<T>(std::clamp(std::round(number), lowest, highest));
        } else {
            value = values[index];
        }
        unsigned char* element = bytes + index * sizeof(T);
        std::memcpy(element, &value, sizeof(T));
        if (swap) {
            std::reverse(element, element + sizeof(T));
        }
    }
}

// Metadata files are a few kilobytes; a store's own attributes may list many channels or labels.
const std::uintmax_t LargestMetadataBytes = 16 * 1024 * 1024;
// A chunk holding more voxels than this, and than its whole array, makes every read of the array
// decode that much: a few bytes of deflate could ask for gigabytes.
const std::uint64_t LargestSpareChunkVoxels = std::uint64_t{1} << 24;

// No codec stores a chunk in more than this: deflate, zstd and blosc add far less than 1/64 and a
// few headers to incompressible data. A larger file is not a chunk, and is not read at all.
std::uint64_t LargestStoredBytes(std::uint64_t decodedBytes) {
    // A chunk of 64 x 64 x 64 int16 voxels decodes to 524288 bytes, so up to 524288 + 8192 + 4096
    // = 536576 stored bytes are accepted.
    return decodedBytes + decodedBytes / 64 + 4096;
}

// The messages omit the file's name because Read puts the chunk's name in front of them.
std::vector<unsigned char> ReadRange(const std::filesystem::path& file, std::uint64_t offset,
                                     std::uint64_t size) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot be opened");
    }
    stream.seekg(static_cast<std::streamoff>(offset));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read that comes up short sets the stream's fail state, so a range reaching past the end of
    // the file throws here instead of returning bytes that were never filled.
    if (!stream) {
        throw std::runtime_error("cannot be read");
    }
    return bytes;
}

// The product is not checked for overflow here; the constructor bounds the array's and the chunk's
// sizes through CheckedProduct.
std::size_t Volume(const ZarrArray::Index3& size) {
    return size[0] * size[1] * size[2];
}

} // namespace

nlohmann::json ZarrArray::ReadMetadata(const std::filesystem::path& file) {
    std::string text;
    try {
        text = JsonText::ReadFile(file, LargestMetadataBytes);
    } catch (const std::runtime_error& failure) {
        throw ImportError("cannot read " + file.string() + ": " + failure.what());
    }
    // Parsing has its own try block so that a file that cannot be read and one that is not valid
    // JSON give different messages.
    try {
        return JsonText::Parse(text);
    } catch (const std::runtime_error& failure) {
        throw ImportError(file.string() + ": " + failure.what());
    }
}

ZarrArray ZarrArray::Open(const std::filesystem::path& folder) {
    std::error_code error;
    // When both metadata files exist, zarr.json wins. With the error code, a failed lookup counts
    // as absent instead of throwing, and reading .zarray then reports the problem.
    const bool version3 = std::filesystem::exists(folder / "zarr.json", error);
    const std::filesystem::path file = folder / (version3 ? "zarr.json" : ".zarray");
    try {
        if (version3) {
            return ZarrArray(folder, ZarrFormat3::Translate(ReadMetadata(file), file.string()));
        }
        ZarrArrayMetadata metadata;
        metadata.fields = ReadMetadata(file);
        metadata.source = file.string();
        // The constructor's typed lookups throw a JSON exception when a field has another kind,
        // such as a number for 'order'. The handler below turns that into an ImportError naming
        // the file.
        return ZarrArray(folder, metadata);
    } catch (const nlohmann::json::exception& failure) {
        throw ImportError(file.string() +
                          ": a field of the wrong kind: " + JsonText::Reason(failure));
    }
}

ZarrArray ZarrArray::Create(const std::filesystem::path& folder, const Index3& size,
                            const Index3& chunkSize, ElementType type,
                            const nlohmann::json& compressor) {
    const auto found = std::find_if(TypeNames.begin(), TypeNames.end(),
                                    [type](const TypeName& name) { return name.type == type; });
    // Zarr lists the slowest axis first, so a size of x 512, y 256, z 100 is written as the shape
    // [100, 256, 512]. Single-byte elements have no byte order and take '|' in place of '<'.
    const nlohmann::json metadata = {
        {"zarr_format", 2},
        {"shape", {size[2], size[1], size[0]}},
        {"chunks", {chunkSize[2], chunkSize[1], chunkSize[0]}},
        {"dtype", std::string(type == ElementType::UInt8 ? "|" : "<") + found->code},
        {"compressor", compressor},
        {"fill_value", 0},
        {"order", "C"},
        {"filters", nullptr},
        {"dimension_separator", "/"}};
    std::filesystem::create_directories(folder);
    StoreFile::Write(folder / ".zarray", metadata.dump(4) + '\n');
    // The array is built from the same fields that were just written, so it passes the same checks
    // as an opened one. They run after .zarray is on disk, and a rejected size therefore leaves
    // that file behind.
    ZarrArrayMetadata written;
    written.fields = metadata;
    written.source = (folder / ".zarray").string();
    return ZarrArray(folder, written);
}

// Fields that need no checking are taken in the initializer list; the body validates the rest in
// order, since later steps divide by and multiply the sizes that earlier ones accept.
ZarrArray::ZarrArray(std::filesystem::path folder, const ZarrArrayMetadata& described)
    : m_folder(std::move(folder)), m_leadingAxes(0), m_type(ElementType::UInt8), m_bigEndian(false),
      m_fillValue(FillValue(described.fields)),
      m_separator(described.fields.value("dimension_separator", std::string("."))),
      m_keyPrefix(described.keyPrefix), m_checksummed(described.checksummed),
      m_codec(described.fields.value("compressor", nlohmann::json())) {
    const nlohmann::json& metadata = described.fields;
    const std::string& source = described.source;
    // The default of 0 makes a missing zarr_format fail as well. Translated version 3 metadata
    // passes through this check too, so it must also say 2.
    if (metadata.value("zarr_format", 0) != 2) {
        throw ImportError(source + ": zarr_format " +
                          metadata.value("zarr_format", nlohmann::json()).dump() +
                          ": only Zarr format 2 is read from .zarray (format 3 from zarr.json)");
    }
    if (metadata.value("order", std::string("C")) != "C") {
        throw ImportError(source + ": only C order is supported");
    }
    const nlohmann::json filters = metadata.value("filters", nlohmann::json());
    // Null, a missing key and an empty list all mean that there are no filters.
    if (!filters.is_null() && !filters.empty()) {
        throw ImportError(source + ": filters are not supported");
    }
    const std::vector<std::size_t> shape = Counts(metadata, "shape", source);
    const std::vector<std::size_t> chunks = Counts(metadata, "chunks", source);
    if (chunks.size() != shape.size()) {
        throw ImportError(source + ": 'chunks' and 'shape' have different lengths");
    }
    // Counts guarantees at least three entries, so this unsigned subtraction cannot wrap.
    m_leadingAxes = shape.size() - Dimensions;
    for (std::size_t axis = 0; axis < m_leadingAxes; ++axis) {
        if (shape[axis] != 1) {
            throw ImportError(source + ": only one time point and one channel can be shown");
        }
    }
    // Reverses the last three entries: the shape [1, 1, 100, 256, 512] gives m_size {512, 256,
    // 100} and two leading axes.
    for (std::size_t axis = 0; axis < Dimensions; ++axis) {
        m_size[axis] = shape[shape.size() - 1 - axis];
        m_chunkSize[axis] = chunks[chunks.size() - 1 - axis];
        // Chunk sizes are divisors throughout the class, so a zero must be stopped here.
        if (m_size[axis] == 0 || m_chunkSize[axis] == 0) {
            throw ImportError(source + ": an axis of length zero");
        }
    }
    // Voxels are counted in 64 bits, and floats of a whole level in memory: far below 2^62.
    const std::optional<std::uint64_t> arrayBytes =
        CheckedProduct({m_size[0], m_size[1], m_size[2], 4});
    if (!arrayBytes || *arrayBytes > (std::uint64_t{1} << 62)) {
        throw ImportError(source + ": a shape of more voxels than any memory holds");
    }
    // Counted at four bytes a voxel whatever the element type, because DecodeChunk expands each
    // chunk to floats. The limit is therefore 2^29 voxels, for uint8 too.
    const std::optional<std::uint64_t> chunkBytes =
        CheckedProduct({m_chunkSize[0], m_chunkSize[1], m_chunkSize[2], 4});
    if (!chunkBytes || *chunkBytes > (std::uint64_t{1} << 31)) {
        throw ImportError(source + ": chunks of more than 2 GiB");
    }
    const std::uint64_t chunkVoxels = *chunkBytes / 4;
    // A 512 x 512 x 512 chunk has 2^27 voxels and passes the limit above, but for an array of 100
    // x 100 x 100 it is refused here, as 2^24 is the larger of the two allowances.
    if (chunkVoxels > std::max(*arrayBytes / 4, LargestSpareChunkVoxels)) {
        throw ImportError(source + ": chunks of " + std::to_string(chunkVoxels) +
                          " voxels for an array of " + std::to_string(*arrayBytes / 4) +
                          "; a chunk may hold its array or 2^24 voxels, whichever is more");
    }
    const std::string dtype = metadata.value("dtype", std::string());
    // Splits '<i2' into the byte order '<' and the code 'i2'. The length test comes first, so that
    // the later character accesses stay within the string.
    const auto found = std::find_if(TypeNames.begin(), TypeNames.end(), [&](const TypeName& name) {
        return dtype.size() == 3 && dtype.substr(1) == name.code &&
               (dtype[0] == '<' || dtype[0] == '>' || dtype[0] == '|');
    });
    if (found == TypeNames.end()) {
        throw ImportError(source + ": dtype '" + dtype +
                          "' is not supported (uint8, int16, uint16 and float32 are)");
    }
    m_type = found->type;
    // Both '<' and '|' count as little-endian; for uint8 the order makes no difference.
    m_bigEndian = dtype[0] == '>';
    if (m_separator != "." && m_separator != "/") {
        throw ImportError(source + ": dimension_separator '" + m_separator +
                          "' is neither '.' nor '/'");
    }
    // With shards, m_chunkSize is the size of the inner chunk, the unit that is decoded, and a
    // shard's shape is given in voxels.
    if (described.sharding) {
        const std::vector<std::size_t>& shardShape = described.sharding->shape;
        if (shardShape.size() != shape.size()) {
            throw ImportError(source + ": shards of another number of axes than the array");
        }
        Index3 chunksPerShard{};
        for (std::size_t axis = 0; axis < Dimensions; ++axis) {
            chunksPerShard[axis] = shardShape[shardShape.size() - 1 - axis] / m_chunkSize[axis];
        }
        // The product covers the spatial axes only. If the index counts another number of chunks,
        // the slot that StoredBytes computes from x, y and z would not match the index's layout.
        if (Volume(chunksPerShard) != described.sharding->index.chunks) {
            throw ImportError(source + ": shards that span time points or channels");
        }
        m_sharding = Sharding{chunksPerShard, described.sharding->index};
    }
}

std::size_t ZarrArray::BytesPer(ElementType type) {
    switch (type) {
    case ElementType::UInt8:
        return 1;
    case ElementType::Int16:
    case ElementType::UInt16:
        return 2;
    case ElementType::Float32:
        return 4;
    }
    return 1;
}

const char* ZarrArray::Name(ElementType type) {
    for (const TypeName& name : TypeNames) {
        if (name.type == type) {
            return name.name;
        }
    }
    return "";
}

// Bytes are swapped only when the data's order differs from the host's, so the result is the same
// on either kind of host. Single bytes are never swapped.
void ZarrArray::Decode(const unsigned char* bytes, std::size_t count, ElementType type,
                       bool bigEndian, float* values) {
    const bool swap = bigEndian != HostIsBigEndian();
    switch (type) {
    case ElementType::UInt8:
        Convert<std::uint8_t>(bytes, count, false, values);
        break;
    case ElementType::Int16:
        Convert<std::int16_t>(bytes, count, swap, values);
        break;
    case ElementType::UInt16:
        Convert<std::uint16_t>(bytes, count, swap, values);
        break;
    case ElementType::Float32:
        Convert<float>(bytes, count, swap, values);
        break;
    }
}

ZarrArray::Index3 ZarrArray::ChunkCount() const {
    Index3 count{};
    for (std::size_t axis = 0; axis < Dimensions; ++axis) {
        // Rounds up so that a partial chunk at the edge counts: 500 voxels in chunks of 64 give
        // 563 / 64 = 8.
        count[axis] = (m_size[axis] + m_chunkSize[axis] - 1) / m_chunkSize[axis];
    }
    return count;
}

// Each leading axis has length one, so its chunk index is 0. With two leading axes, the separator
// '/' and no prefix, {3, 2, 1} becomes '0/0/1/2/3'. In a sharded array the argument must already
// have gone through FileOf.
std::filesystem::path ZarrArray::ChunkPath(const Index3& chunk) const {
    std::string key = m_keyPrefix;
    for (std::size_t axis = 0; axis < m_leadingAxes; ++axis) {
        key += "0" + m_separator;
    }
    key += std::to_string(chunk[2]) + m_separator + std::to_string(chunk[1]) + m_separator +
           std::to_string(chunk[0]);
    return m_folder / key;
}

ZarrArray::Index3 ZarrArray::FileGridCount() const {
    Index3 count = ChunkCount();
    if (m_sharding) {
        for (std::size_t axis = 0; axis < Dimensions; ++axis) {
            const std::size_t perShard = m_sharding->chunksPerShard[axis];
            // Rounds up again, from chunks to shards: 8 chunks at 3 to a shard take 3 files.
            count[axis] = (count[axis] + perShard - 1) / perShard;
        }
    }
    return count;
}

// Maps a chunk to the file holding it. Without shards each chunk is its own file, so callers can
// apply this without asking which case they have.
ZarrArray::Index3 ZarrArray::FileOf(const Index3& chunk) const {
    if (!m_sharding) {
        return chunk;
    }
    return {chunk[0] / m_sharding->chunksPerShard[0], chunk[1] / m_sharding->chunksPerShard[1],
            chunk[2] / m_sharding->chunksPerShard[2]};
}

const ZarrShardIndex& ZarrArray::ShardIndices::Of(const ZarrArray& array, const Index3& shard,
                                                  const ZarrChunkListing::Entry& entry) {
    // The lock stays held while the index is read, so threads needing the same shard wait for one
    // read instead of repeating it. If the read throws, the map's entry stays null and the next
    // chunk of that shard tries again.
    const std::lock_guard<std::mutex> lock(m_guard);
    std::shared_ptr<const ZarrShardIndex>& index = m_indices[shard];
    if (!index) {
        index = std::make_shared<const ZarrShardIndex>(
            ZarrShardIndex::Read(array.ChunkPath(shard), entry.bytes, array.m_sharding->index));
    }
    // The reference stays valid after the lock is released: an index, once set, is not replaced,
    // and it lives as long as this ShardIndices.
    return *index;
}

std::optional<std::vector<unsigned char>>
ZarrArray::StoredBytes(const Index3& chunk, const ZarrChunkListing::Entry& entry,
                       ShardIndices& shards) const {
    // Checked before anything is opened, since opening something like a named pipe could block the
    // thread.
    if (!std::filesystem::is_regular_file(entry.status)) {
        throw std::runtime_error("is " + InputFile::KindOf(entry.status) +
                                 ", not a regular file; only regular files are read");
    }
    const std::uint64_t decodedBytes = Volume(m_chunkSize) * BytesPer(m_type);
    const std::uint64_t largest = LargestStoredBytes(decodedBytes);
    std::uint64_t offset = 0;
    std::uint64_t bytes = entry.bytes;
    if (m_sharding) {
        const Index3& perShard = m_sharding->chunksPerShard;
        // The chunk's position within its shard, x fastest. With {4, 4, 2} chunks to a shard,
        // chunk {5, 6, 3} lies at {1, 2, 1} in its shard, which is slot (1 * 4 + 2) * 4 + 1 = 25.
        const std::size_t slot =
            ((chunk[2] % perShard[2]) * perShard[1] + chunk[1] % perShard[1]) * perShard[0] +
            chunk[0] % perShard[0];
        const std::optional<ZarrShardIndex::Extent> extent =
            shards.Of(*this, FileOf(chunk), entry).At(slot);
        if (!extent) {
            return std::nullopt;
        }
        // From here on the size is that of the chunk's part, not of the shard file, which may
        // rightly exceed the limit for one chunk.
        offset = extent->offset;
        bytes = extent->bytes;
    }
    // Must come before ReadRange, which allocates the whole size it is given.
    if (bytes > largest) {
        throw std::runtime_error(
            "holds " + std::to_string(bytes) + " bytes: no codec stores a chunk of " +
            std::to_string(decodedBytes) + " bytes in more than " + std::to_string(largest));
    }
    return ReadRange(ChunkPath(FileOf(chunk)), offset, bytes);
}

std::vector<float> ZarrArray::DecodeChunk(std::vector<unsigned char> stored) const {
    // The checksum covers the stored, still compressed bytes, so it is taken off before the codec
    // sees them.
    if (m_checksummed) {
        ZarrChecksum::Strip(stored);
    }
    // Chunks at the array's edge are stored at full size too, so the count does not depend on the
    // position; CopyIntersection leaves out the padding.
    const std::size_t count = Volume(m_chunkSize);
    const std::vector<unsigned char> bytes = m_codec.Decode(stored, count * BytesPer(m_type));
    std::vector<float> values(count);
    Decode(bytes.data(), count, m_type, m_bigEndian, values.data());
    return values;
}

std::vector<std::string> ZarrArray::Read(const Box& box, float* out, const Progress& progress,
                                         unsigned int threads) const {
    for (std::size_t axis = 0; axis < Dimensions; ++axis) {
        // Rejecting an empty side also keeps the subtraction of 1 in the chunk count below from
        // wrapping.
        if (box.size[axis] == 0 || box.start[axis] + box.size[axis] > m_size[axis]) {
            throw std::out_of_range("region beyond the array " + m_folder.string());
        }
    }
    std::vector<std::string> unreadable;
    Index3 first{};
    Index3 count{};
    for (std::size_t axis = 0; axis < Dimensions; ++axis) {
        first[axis] = box.start[axis] / m_chunkSize[axis];
        // Counts from the first to the last chunk touched. A start of 100 and a size of 60 in
        // chunks of 64 touch chunks 1 to 159 / 64 = 2, so the count is 2.
        count[axis] = (box.start[axis] + box.size[axis] - 1) / m_chunkSize[axis] - first[axis] + 1;
    }
    const std::size_t chunkTotal = Volume(count);
    const ZarrChunkListing listing(m_folder, m_keyPrefix, m_separator, m_leadingAxes,
                                   FileGridCount());
    ShardIndices shards;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    // Counts the chunks that are present, readable or not; missing ones are left out. The check
    // after the threads have finished compares it with the number of failures.
    std::atomic<std::size_t> stored{0};
    std::mutex failuresGuard;
    std::atomic<bool> stopped{false};
    const auto work = [&](bool reporting) {
        // The atomic increment hands each ordinal to exactly one thread. After a stop, threads
        // finish the chunk in hand and take no more, so the remaining regions are not written.
        for (std::size_t ordinal = next++; ordinal < chunkTotal && !stopped; ordinal = next++) {
            // Unfolds the ordinal with x fastest: with a count of {2, 3, 2}, ordinal 9 gives the
            // offsets 9 % 2 = 1, 9 / 2 % 3 = 1 and 9 / 6 = 1.
            const Index3 chunk = {first[0] + ordinal % count[0],
                                  first[1] + ordinal / count[0] % count[1],
                                  first[2] + ordinal / (count[0] * count[1])};
            std::vector<float> values;
            const ZarrChunkListing::Entry* entry = listing.Find(FileOf(chunk));
            if (entry != nullptr) {
                // A chunk its shard does not store is missing, like a file that is not there.
                bool held = false;
                try {
                    std::optional<std::vector<unsigned char>> bytes =
                        StoredBytes(chunk, *entry, shards);
                    held = bytes.has_value();
                    stored += held ? 1 : 0;
                    if (held) {
                        values = DecodeChunk(std::move(*bytes));
                    }
                } catch (const std::exception& failure) {
                    // Failures are caught within the worker because an exception leaving a
                    // thread's function ends the program. The values are still empty at this
                    // point, so the copy below writes the fill value.
                    const std::lock_guard<std::mutex> lock(failuresGuard);
                    stored += held ? 0 : 1;
                    unreadable.push_back(ChunkName(chunk) + " (" + m_codec.Name() + ") " +
                                         failure.what() + "; its region is left empty");
                }
            }
            // Each voxel is written once: a fresh buffer's first write is what costs.
            CopyIntersection(chunk, values.empty() ? nullptr : values.data(), box, out);
            ++done;
            // Only the calling thread reports, but done includes the helpers' chunks, so the
            // fraction is that of the whole read.
            if (reporting && progress &&
                !progress(static_cast<double>(done) / static_cast<double>(chunkTotal))) {
                stopped = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one.
    const unsigned int cores =
        threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread works as well, and never starts more threads than
    // there are chunks.
    for (unsigned int helper = 1; helper < cores && helper < chunkTotal; ++helper) {
        helpers.emplace_back(work, false);
    }
    work(true);
    // The helpers use this function's locals by reference, so they must end before the results are
    // examined.
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // Threads fail in no fixed order; sorting makes the list, and the line quoted in the
    // exception, repeatable.
    std::sort(unreadable.begin(), unreadable.end());
    // Fill where every chunk was missing is what Zarr says; fill where every chunk was there and
    // broken is no picture of anything.
    if (!stopped && stored > 0 && unreadable.size() == stored) {
        throw ImportError("none of the " + std::to_string(stored.load()) + " chunks of " +
                          m_folder.string() + " could be read: " + unreadable.front());
    }
    // The calling thread may not have decoded the last chunk.
    if (!stopped && progress) {
        // The answer is ignored, as nothing is left to stop.
        progress(1.0);
    }
    return unreadable;
}

// A shard's path alone would not tell which chunk failed, so a sharded chunk is also named by its
// own index, z first as in the keys.
std::string ZarrArray::ChunkName(const Index3& chunk) const {
    if (!m_sharding) {
        return "chunk " + ChunkPath(chunk).string();
    }
    return "chunk " + std::to_string(chunk[2]) + m_separator + std::to_string(chunk[1]) +
           m_separator + std::to_string(chunk[0]) + " of shard " +
           ChunkPath(FileOf(chunk)).string();
}

// The chunk must overlap the box on each axis, as those chosen by Read do; otherwise the unsigned
// run length would wrap.
void ZarrArray::CopyIntersection(const Index3& chunk, const float* values, const Box& box,
                                 float* out) const {
    Index3 low{};
    Index3 high{};
    for (std::size_t axis = 0; axis < Dimensions; ++axis) {
        const std::size_t origin = chunk[axis] * m_chunkSize[axis];
        // For a box starting at x 100 with size 60 and chunks of 64, chunk 1 gives 100 to 128,
        // read from offset 36 and written at 0. Chunk 2 gives 128 to 160, read from 0 and written
        // at 28.
        low[axis] = std::max(origin, box.start[axis]);
        high[axis] = std::min(origin + m_chunkSize[axis], box.start[axis] + box.size[axis]);
    }
    // Voxels along x are adjacent in both buffers, so each row is copied as one run.
    const std::size_t run = high[0] - low[0];
    for (std::size_t z = low[2]; z < high[2]; ++z) {
        for (std::size_t y = low[1]; y < high[1]; ++y) {
            const std::size_t from = ((z - chunk[2] * m_chunkSize[2]) * m_chunkSize[1] +
                                      (y - chunk[1] * m_chunkSize[1])) *
                                         m_chunkSize[0] +
                                     (low[0] - chunk[0] * m_chunkSize[0]);
            const std::size_t to =
                ((z - box.start[2]) * box.size[1] + (y - box.start[1])) * box.size[0] +
                (low[0] - box.start[0]);
            if (values == nullptr) {
                std::fill_n(out + to, run, m_fillValue);
            } else {
                std::copy_n(values + from, run, out + to);
            }
        }
    }
}

// Elements go out little-endian, without a checksum and to the chunk's own file, which matches the
// metadata that Create writes.
void ZarrArray::WriteChunk(const Index3& chunk, const std::vector<float>& values) const {
    std::vector<unsigned char> bytes(values.size() * BytesPer(m_type));
    switch (m_type) {
    case ElementType::UInt8:
        Store<std::uint8_t>(values, bytes.data());
        break;
    case ElementType::Int16:
        Store<std::int16_t>(values, bytes.data());
        break;
    case ElementType::UInt16:
        Store<std::uint16_t>(values, bytes.data());
        break;
    case ElementType::Float32:
        Store<float>(values, bytes.data());
        break;
    }
    const std::vector<unsigned char> stored = m_codec.Encode(bytes, BytesPer(m_type));
    const std::filesystem::path path = ChunkPath(chunk);
    // With '/' as the separator the key itself contains folders, which must exist before the file
    // is written.
    std::filesystem::create_directories(path.parent_path());
    StoreFile::Write(path, stored.data(), stored.size());
}

} // namespace Corvane
