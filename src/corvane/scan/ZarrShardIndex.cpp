/*
 * Reads the table in a shard file that tells where each chunk's bytes lie. Read loads the table
 * from the file's start or end and passes it to Parse, which checks its size, its checksum and
 * each extent before an index exists. At then looks chunks up in memory, without touching the file
 * again. Failures are std::runtime_error with wording meant to follow a file's name.
 */
#include "ZarrShardIndex.h"

#include "ZarrChecksum.h"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace Corvane {

namespace {

// All bits set, in both offset and length, marks a chunk that the shard does not hold.
const std::uint64_t NotStored = std::numeric_limits<std::uint64_t>::max();
// Two 64-bit numbers, the offset and then the length.
const std::uint64_t EntryBytes = 16;
const std::uint64_t ChecksumBytes = 4;

// Starts from byte 7, the most significant, so the result does not depend on the machine's byte
// order.
std::uint64_t LittleEndian64(const unsigned char* bytes) {
    std::uint64_t number = 0;
    for (int index = 7; index >= 0; --index) {
        number = (number << 8) | bytes[index];
    }
    return number;
}

} // namespace

// Eight chunks with a checksum take 8 * 16 + 4 = 132 bytes.
std::uint64_t ZarrShardIndex::IndexBytes(const Layout& layout) {
    return EntryBytes * layout.chunks + (layout.checksummed ? ChecksumBytes : 0);
}

ZarrShardIndex ZarrShardIndex::Read(const std::filesystem::path& file, std::uint64_t fileBytes,
                                    const Layout& layout) {
    const std::uint64_t indexBytes = IndexBytes(layout);
    // Also keeps the unsigned subtractions of indexBytes from fileBytes, here and in Parse, from
    // wrapping around.
    if (fileBytes < indexBytes) {
        throw std::runtime_error("holds " + std::to_string(fileBytes) +
                                 " bytes, fewer than its index of " + std::to_string(indexBytes));
    }
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(static_cast<std::streamoff>(layout.atEnd ? fileBytes - indexBytes : 0));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(indexBytes));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers a failed open, seek or short read, as each leaves the stream in a failed
    // state.
    if (!stream) {
        throw std::runtime_error("its index cannot be read");
    }
    return Parse(std::move(bytes), fileBytes, layout);
}

// Takes the index bytes by value because Strip shortens them. The fileBytes argument is the whole
// shard's size, needed to bound the extents.
ZarrShardIndex ZarrShardIndex::Parse(std::vector<unsigned char> bytes, std::uint64_t fileBytes,
                                     const Layout& layout) {
    if (bytes.size() != IndexBytes(layout)) {
        throw std::runtime_error("its index holds " + std::to_string(bytes.size()) +
                                 " bytes, not " + std::to_string(IndexBytes(layout)));
    }
    if (layout.checksummed) {
        try {
            // Strip's messages lack a subject, so "its index" is put before them.
            ZarrChecksum::Strip(bytes);
        } catch (const std::runtime_error& failure) {
            throw std::runtime_error(std::string("its index ") + failure.what());
        }
    }
    // Chunks lie in the file's data, apart from the index.
    const std::uint64_t dataStart = layout.atEnd ? 0 : IndexBytes(layout);
    const std::uint64_t dataEnd = layout.atEnd ? fileBytes - IndexBytes(layout) : fileBytes;
    ZarrShardIndex index;
    index.m_extents.resize(layout.chunks);
    index.m_stored.resize(layout.chunks, false);
    for (std::size_t chunk = 0; chunk < layout.chunks; ++chunk) {
        const Extent extent = {LittleEndian64(&bytes[chunk * EntryBytes]),
                               LittleEndian64(&bytes[chunk * EntryBytes + 8])};
        if (extent.offset == NotStored && extent.bytes == NotStored) {
            continue;
        }
        // Written as a subtraction because offset plus length could overflow 64 bits. With data
        // ending at 1000 and an offset of 900, 100 bytes fit and 101 are refused. The offset is
        // tested first, so the subtraction cannot wrap.
        if (extent.offset < dataStart || extent.offset > dataEnd ||
            extent.bytes > dataEnd - extent.offset) {
            throw std::runtime_error("its index places chunk " + std::to_string(chunk) +
                                     " outside the shard's data");
        }
        index.m_extents[chunk] = extent;
        index.m_stored[chunk] = true;
    }
    return index;
}

// A chunk number beyond the index gives the same empty result as a chunk that is not stored.
std::optional<ZarrShardIndex::Extent> ZarrShardIndex::At(std::size_t chunk) const {
    if (chunk >= m_stored.size() || !m_stored[chunk]) {
        return std::nullopt;
    }
    return m_extents[chunk];
}

} // namespace Corvane
