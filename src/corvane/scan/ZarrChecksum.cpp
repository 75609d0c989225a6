/*
 * Computes CRC-32C one byte at a time from a table built on first use, and checks a buffer's last
 * four bytes against it before cutting them off.
 */
#include "ZarrChecksum.h"

#include <array>
#include <stdexcept>

namespace Corvane {

namespace {

// The Castagnoli polynomial with its bits reversed, to suit the right shifts below, which take
// each byte's lowest bit first.
const std::uint32_t ReflectedCastagnoli = 0x82f63b78u;
const std::size_t ChecksumBytes = 4;

std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t remainder = byte;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = (remainder & 1u) ? (remainder >> 1) ^ ReflectedCastagnoli : remainder >> 1;
        }
        table[byte] = remainder;
    }
    return table;
}

} // namespace

// The register starts as all ones and is inverted at the end, as CRC-32C requires; no bytes at all
// give 0.
std::uint32_t ZarrChecksum::Crc32c(const unsigned char* bytes, std::size_t count) {
    static const std::array<std::uint32_t, 256> table = MakeTable();
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t index = 0; index < count; ++index) {
        crc = table[(crc ^ bytes[index]) & 0xffu] ^ (crc >> 8);
    }
    return crc ^ 0xffffffffu;
}

void ZarrChecksum::Strip(std::vector<unsigned char>& bytes) {
    if (bytes.size() < ChecksumBytes) {
        throw std::runtime_error("is too short to hold its crc32c checksum");
    }
    const std::size_t body = bytes.size() - ChecksumBytes;
    std::uint32_t stored = 0;
    for (std::size_t index = 0; index < ChecksumBytes; ++index) {
        stored |= static_cast<std::uint32_t>(bytes[body + index]) << (8 * index);
    }
    if (stored != Crc32c(bytes.data(), body)) {
        throw std::runtime_error("does not match its crc32c checksum");
    }
    // Cut only after the match, so a throw leaves the buffer as it was.
    bytes.resize(body);
}

} // namespace Corvane
