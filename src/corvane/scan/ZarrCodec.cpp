/*
 * Turns a v2 "compressor" entry into a codec that packs and unpacks whole chunks in memory. The
 * constructor settles the kind and its settings once; Decode and Encode then switch on the kind
 * and hand the buffer to zlib, zstd or blosc. Decoding is told the size to expect and treats any
 * other size as a failure, so callers never get a short or oversized chunk. An unsupported
 * compressor raises ImportError at construction, while bad data raises std::runtime_error with a
 * reason that names no file.
 */
#include "ZarrCodec.h"

#include "ImportError.h"

#include <blosc.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <stdexcept>

namespace Corvane {

namespace {

// What the importer writes: zstd at level 1 inside blosc, bit-shuffled. On a 128^3 uint16 chunk of
// the benchmark's fine structure, level 1 bit-shuffled packs 1.44 to 1 in 21 ms; byte-shuffled
// levels 3, 5 and 9 pack 1.49, 1.54 and 1.60 in 97, 270 and 3700 ms; lz4 packs 1.37 in 4 ms.
const int WrittenLevel = 1;
// Blosc's own numbers for its filters, as they appear in the "shuffle" field; 0 means no
// shuffling.
const int BitShuffle = 2;
const int ByteShuffle = 1;
// Zlib's window with a gzip wrapper instead of a zlib one.
const int GzipWindowBits = 16 + MAX_WBITS;

// Falls back when the key is absent or its value is not a JSON integer: "5" and 5.0 both give the
// fallback.
int IntegerOr(const nlohmann::json& object, const char* key, int fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

// Serves both zlib and gzip data, which differ here only in windowBits. The output buffer has
// exactly the expected size, so one inflate call either ends the stream within it or reports why
// it could not.
std::vector<unsigned char> Inflate(const std::vector<unsigned char>& stored,
                                   std::size_t expectedBytes, int windowBits) {
    std::vector<unsigned char> bytes(expectedBytes);
    // Zeroed so that zlib finds null allocator hooks and uses its default ones.
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        throw std::runtime_error("zlib cannot start");
    }
    // Zlib's next_in is a non-const pointer unless configured otherwise; inflate only reads
    // through it.
    stream.next_in = const_cast<unsigned char*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = bytes.data();
    stream.avail_out = static_cast<uInt>(bytes.size());
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != expectedBytes) {
        // The "+" is there because output stops at the buffer's end. With 100 bytes expected, a
        // stream of 120 fills the buffer, gives Z_BUF_ERROR and reads "holds 100+ bytes, not 100";
        // a stream of 80 ends normally and reads "holds 80+ bytes". Input that breaks off early
        // also gives Z_BUF_ERROR. Other results mean the data itself is malformed.
        throw std::runtime_error(result == Z_STREAM_END || result == Z_BUF_ERROR
                                     ? "holds " + std::to_string(produced) + "+ bytes, not " +
                                           std::to_string(expectedBytes)
                                     : "not a valid deflate stream");
    }
    return bytes;
}

std::vector<unsigned char> Deflate(const std::vector<unsigned char>& bytes, int windowBits,
                                   int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib cannot start");
    }
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. It covers
    // the worst case, which leaves room for a single Z_FINISH call; the buffer is cut to the bytes
    // written afterwards.
    std::vector<unsigned char> stored(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<unsigned char*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = stored.data();
    stream.avail_out = static_cast<uInt>(stored.size());
    deflate(&stream, Z_FINISH);
    stored.resize(stream.total_out);
    deflateEnd(&stream);
    return stored;
}

// The capacity given to zstd is the expected size, so a larger frame comes back as a zstd error,
// and only a smaller one reaches the size message below.
std::vector<unsigned char> ZstdDecompress(const std::vector<unsigned char>& stored,
                                          std::size_t expectedBytes) {
    std::vector<unsigned char> bytes(expectedBytes);
    const std::size_t produced =
        ZSTD_decompress(bytes.data(), bytes.size(), stored.data(), stored.size());
    if (ZSTD_isError(produced)) {
        throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(produced));
    }
    if (produced != expectedBytes) {
        throw std::runtime_error("holds " + std::to_string(produced) + " bytes, not " +
                                 std::to_string(expectedBytes));
    }
    return bytes;
}

std::vector<unsigned char> BloscDecompress(const std::vector<unsigned char>& stored,
                                           std::size_t expectedBytes) {
    // Validation fills this with the decoded size the header declares, so a wrong size is refused
    // before the output is allocated or anything is decompressed.
    std::size_t contained = 0;
    if (stored.size() < BLOSC_MIN_HEADER_LENGTH ||
        blosc_cbuffer_validate(stored.data(), stored.size(), &contained) != 0) {
        throw std::runtime_error("not a valid blosc buffer");
    }
    if (contained != expectedBytes) {
        throw std::runtime_error("holds " + std::to_string(contained) + " bytes, not " +
                                 std::to_string(expectedBytes));
    }
    std::vector<unsigned char> bytes(expectedBytes);
    // The _ctx call keeps no global blosc state, so it needs no blosc_init; the last argument is
    // the number of threads. It returns the bytes decoded, or zero or less on failure, hence the
    // comparison with the full size.
    if (blosc_decompress_ctx(stored.data(), bytes.data(), bytes.size(), 1) !=
        static_cast<int>(expectedBytes)) {
        throw std::runtime_error("blosc cannot decode it");
    }
    return bytes;
}

} // namespace

// A null entry keeps the initial values, which mean uncompressed chunks. For blosc, the inner
// compressor is checked as well, so an unsupported one is reported here and not at the first
// chunk.
ZarrCodec::ZarrCodec(const nlohmann::json& compressor)
    : m_kind(Kind::None), m_name("none"), m_level(0), m_shuffle(0) {
    if (compressor.is_null()) {
        return;
    }
    // An entry that is not an object, or has no string "id", leaves the id empty. It then matches
    // no branch and is refused with its whole JSON text in the message.
    const auto found = compressor.is_object() ? compressor.find("id") : compressor.end();
    const std::string id =
        found != compressor.end() && found->is_string() ? found->get<std::string>() : std::string();
    m_name = id;
    m_level = IntegerOr(compressor, "level", 1);
    if (id == "zlib") {
        m_kind = Kind::Zlib;
    } else if (id == "gzip") {
        m_kind = Kind::Gzip;
    } else if (id == "zstd") {
        m_kind = Kind::Zstd;
    } else if (id == "blosc") {
        m_kind = Kind::Blosc;
        m_innerName = compressor.value("cname", std::string("lz4"));
        // Blosc names its level "clevel", so the level read above from "level" is replaced.
        m_level = IntegerOr(compressor, "clevel", WrittenLevel);
        m_shuffle = IntegerOr(compressor, "shuffle", ByteShuffle);
        if (m_innerName != "lz4" && m_innerName != "zstd" && m_innerName != "zlib") {
            throw ImportError("blosc with " + m_innerName +
                              " is not supported (lz4, zstd and zlib are)");
        }
        m_name = "blosc/" + m_innerName;
    } else {
        throw ImportError("compressor '" + (id.empty() ? compressor.dump() : id) +
                          "' is not supported (none, zlib, gzip, zstd and blosc are)");
    }
}

// The same keys the constructor reads, so the result can be both stored in an array's metadata and
// passed to ZarrCodec. A blocksize of 0 leaves the choice to blosc; the constructor does not read
// it.
nlohmann::json ZarrCodec::BloscZstd() {
    return {{"id", "blosc"},
            {"cname", "zstd"},
            {"clevel", WrittenLevel},
            {"shuffle", BitShuffle},
            {"blocksize", 0}};
}

// Level, shuffle and inner name play no part here: the compressed data describes itself, and only
// the kind selects the decoder.
std::vector<unsigned char> ZarrCodec::Decode(const std::vector<unsigned char>& stored,
                                             std::size_t expectedBytes) const {
    switch (m_kind) {
    case Kind::None:
        // With no compressor there is no header to consult, so the stored length is the only
        // check.
        if (stored.size() != expectedBytes) {
            throw std::runtime_error("holds " + std::to_string(stored.size()) + " bytes, not " +
                                     std::to_string(expectedBytes));
        }
        return stored;
    case Kind::Zlib:
        return Inflate(stored, expectedBytes, MAX_WBITS);
    case Kind::Gzip:
        return Inflate(stored, expectedBytes, GzipWindowBits);
    case Kind::Zstd:
        return ZstdDecompress(stored, expectedBytes);
    case Kind::Blosc:
        return BloscDecompress(stored, expectedBytes);
    }
    return {};
}

// The typeSize is the width of one element in bytes and matters only to blosc, whose shuffle
// groups the matching bytes or bits of neighbouring elements. The other kinds ignore it.
std::vector<unsigned char> ZarrCodec::Encode(const std::vector<unsigned char>& bytes,
                                             std::size_t typeSize) const {
    switch (m_kind) {
    case Kind::None:
        return bytes;
    case Kind::Zlib:
        return Deflate(bytes, MAX_WBITS, m_level);
    case Kind::Gzip:
        return Deflate(bytes, GzipWindowBits, m_level);
    case Kind::Zstd: {
        // ZSTD_compressBound is the worst-case size, so even incompressible input fits; the buffer
        // is trimmed afterwards.
        std::vector<unsigned char> stored(ZSTD_compressBound(bytes.size()));
        const std::size_t written =
            ZSTD_compress(stored.data(), stored.size(), bytes.data(), bytes.size(), m_level);
        if (ZSTD_isError(written)) {
            throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(written));
        }
        stored.resize(written);
        return stored;
    }
    case Kind::Blosc: {
        // Blosc counts in int, and its limit lies just under 2 GiB to leave room for its own
        // overhead.
        if (bytes.size() > static_cast<std::size_t>(BLOSC_MAX_BUFFERSIZE)) {
            throw std::runtime_error("a chunk over 2 GiB is beyond blosc");
        }
        // Blosc stores data it cannot shrink as a plain copy behind a header, so the input size
        // plus this overhead is enough.
        std::vector<unsigned char> stored(bytes.size() + BLOSC_MAX_OVERHEAD);
        // The 0 lets blosc choose its block size, and the 1 is the number of threads.
        const int written =
            blosc_compress_ctx(m_level, m_shuffle, typeSize, bytes.size(), bytes.data(),
                               stored.data(), stored.size(), m_innerName.c_str(), 0, 1);
        // Zero means that the result did not fit the buffer, a negative number an internal error.
        if (written <= 0) {
            throw std::runtime_error("blosc cannot encode it");
        }
        stored.resize(static_cast<std::size_t>(written));
        return stored;
    }
    }
    return {};
}

} // namespace Corvane
