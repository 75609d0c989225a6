/*
 * Rewrites a v3 zarr.json as v2-style fields, so that one reader can serve both formats. Translate
 * takes the key encoding, the codec chain and the chunk grid in turn, each through a helper that
 * raises ImportError for what it does not support. With sharding, the outer grid gives the shards'
 * shape, while a second, inner codec chain and chunk_shape describe the chunks inside them. What
 * v2 fields cannot express, namely the key prefix, the checksum and the shard layout, goes into
 * the other members of ZarrArrayMetadata.
 */
#include "ZarrFormat3.h"

#include "ImportError.h"

#include <map>

namespace Corvane {

namespace {

// What a v3 chain of codecs after the array's bytes comes to.
struct Chain {
    bool bigEndian = false;
    // Stays null when the chain has no compressor, which is also how v2 writes an uncompressed
    // array.
    nlohmann::json compressor;
    bool checksummed = false;
    // The sharding codec's configuration; null without shards.
    nlohmann::json sharding;
};

// The v2 type codes without their byte order, which in v3 belongs to the "bytes" codec and is put
// in front later.
const std::map<std::string, std::string> TypeCodes = {
    {"uint8", "u1"}, {"int16", "i2"}, {"uint16", "u2"}, {"float32", "f4"}};

// The v3 names of blosc's shuffles against the numbers that v2 uses.
const std::map<std::string, int> BloscShuffles = {
    {"noshuffle", 0}, {"shuffle", 1}, {"bitshuffle", 2}};

// A missing configuration, or one that is not an object, becomes an empty object, so that callers
// can use value() with defaults; on other JSON types value() throws.
nlohmann::json Configuration(const nlohmann::json& codec) {
    const nlohmann::json configuration = codec.value("configuration", nlohmann::json::object());
    return configuration.is_object() ? configuration : nlohmann::json::object();
}

// The compressor as a v2 array names it, for the one decoder of both.
nlohmann::json V2Compressor(const std::string& name, const nlohmann::json& configuration) {
    if (name == "gzip" || name == "zstd") {
        return {{"id", name}, {"level", configuration.value("level", 1)}};
    }
    // An absent shuffle and an unknown name both come to 1, byte shuffle. Decoding does not depend
    // on it, since blosc records the filter in each buffer's header.
    const auto shuffle = BloscShuffles.find(configuration.value("shuffle", std::string("shuffle")));
    return {{"id", "blosc"},
            {"cname", configuration.value("cname", std::string("lz4"))},
            {"clevel", configuration.value("clevel", 5)},
            {"shuffle", shuffle == BloscShuffles.end() ? 1 : shuffle->second}};
}

// Walks the codecs in the order they were applied when writing and accepts one pattern: a codec
// that makes bytes, then at most one compressor, then at most one crc32c. The flags gathered so
// far decide what may follow. It reads the outer chain, a shard's inner chain and the index's
// chain alike.
Chain ReadChain(const nlohmann::json& codecs, const std::string& source) {
    if (!codecs.is_array() || codecs.empty()) {
        throw ImportError(source + ": 'codecs' is not a list of codecs");
    }
    Chain chain;
    bool arrayToBytes = false;
    for (const nlohmann::json& codec : codecs) {
        const std::string name = codec.is_object() ? codec.value("name", std::string()) : "";
        const nlohmann::json configuration = Configuration(codec);
        // The checksum is kept as a mere flag, with no place in the order, so it has to be the
        // last step: a reader strips it first and decompresses what remains. Even a second crc32c
        // is refused.
        if (chain.checksummed) {
            throw ImportError(source + ": codec '" + name + "' after crc32c is not supported");
        }
        if (name == "bytes" || name == "sharding_indexed") {
            if (arrayToBytes) {
                throw ImportError(source + ": two codecs turn the array into bytes");
            }
            arrayToBytes = true;
            chain.bigEndian = configuration.value("endian", std::string("little")) == "big";
            if (name == "sharding_indexed") {
                chain.sharding = configuration;
                // Sharding has no byte order of its own; that of the elements comes from the chain
                // inside its configuration.
                chain.bigEndian = false;
            }
        } else if (!arrayToBytes) {
            throw ImportError(source + ": codec '" + name +
                              "' before the array's bytes is not supported (transpose is not)");
        } else if (name == "gzip" || name == "zstd" || name == "blosc") {
            if (!chain.compressor.is_null()) {
                throw ImportError(source + ": two compressors in one chain are not supported");
            }
            chain.compressor = V2Compressor(name, configuration);
        } else if (name == "crc32c") {
            chain.checksummed = true;
        } else {
            throw ImportError(source + ": codec '" + name +
                              "' is not supported (bytes, gzip, zstd, blosc, crc32c and "
                              "sharding_indexed are)");
        }
    }
    if (!arrayToBytes) {
        throw ImportError(source + ": no codec turns the array into bytes");
    }
    return chain;
}

// The shard's index codecs: its bytes, little-endian, and a crc32c or not.
bool IndexChecksummed(const nlohmann::json& codecs, const std::string& source) {
    // Read like any other chain, then narrowed: big-endian numbers, compression or nested sharding
    // are refused, because ZarrShardIndex reads plain little-endian entries whose size follows
    // from the chunk count.
    const Chain chain = ReadChain(codecs, source);
    if (chain.bigEndian || !chain.sharding.is_null() || !chain.compressor.is_null()) {
        throw ImportError(source + ": a shard index other than little-endian bytes and a crc32c");
    }
    return chain.checksummed;
}

// Returns what precedes the chunk numbers and sets separator as a second result. For chunk 0, 1, 2
// the default encoding gives "c/0/1/2", or "c.0.1.2" with "." as its separator; the v2 encoding
// gives "0.1.2".
std::string KeyPrefix(const nlohmann::json& encoding, std::string& separator,
                      const std::string& source) {
    // Without an encoding, keys are the default ones.
    const std::string name = encoding.is_null()     ? std::string("default")
                             : encoding.is_object() ? encoding.value("name", std::string())
                                                    : std::string();
    const nlohmann::json configuration =
        encoding.is_object() ? Configuration(encoding) : nlohmann::json::object();
    if (name == "default") {
        separator = configuration.value("separator", std::string("/"));
        return "c" + separator;
    }
    if (name == "v2") {
        separator = configuration.value("separator", std::string("."));
        return "";
    }
    throw ImportError(source + ": chunk key encoding '" + name + "' is not supported");
}

// An absent chunk_shape yields an empty list here rather than an error.
std::vector<std::size_t> ChunkShape(const nlohmann::json& grid, const std::string& source) {
    const std::string name = grid.is_object() ? grid.value("name", std::string()) : "";
    if (name != "regular") {
        throw ImportError(source + ": chunk grid '" + name + "' is not supported (regular is)");
    }
    return Configuration(grid).value("chunk_shape", std::vector<std::size_t>());
}

} // namespace

ZarrArrayMetadata ZarrFormat3::Translate(const nlohmann::json& array, const std::string& source) {
    if (array.value("node_type", std::string()) != "array") {
        throw ImportError(source + ": not an array (node_type '" +
                          array.value("node_type", std::string()) + "')");
    }
    const nlohmann::json transformers = array.value("storage_transformers", nlohmann::json());
    // An empty list of transformers changes nothing and is accepted like an absent one.
    if (!transformers.is_null() && !transformers.empty()) {
        throw ImportError(source + ": storage transformers are not supported");
    }
    ZarrArrayMetadata metadata;
    metadata.source = source;
    std::string separator;
    metadata.keyPrefix =
        KeyPrefix(array.value("chunk_key_encoding", nlohmann::json()), separator, source);
    const Chain chain = ReadChain(array.value("codecs", nlohmann::json()), source);
    std::vector<std::size_t> chunks =
        ChunkShape(array.value("chunk_grid", nlohmann::json()), source);
    // The codecs applied to a single chunk: the array's own chain, or the one inside the sharding
    // configuration when there is one.
    Chain stored = chain;
    if (!chain.sharding.is_null()) {
        const nlohmann::json& sharding = chain.sharding;
        stored = ReadChain(sharding.value("codecs", nlohmann::json()), source);
        if (!stored.sharding.is_null()) {
            throw ImportError(source + ": shards within shards are not supported");
        }
        ZarrArrayMetadata::Sharding shards;
        // In a sharded array the chunk grid counts files, so its shape becomes the shards', and
        // the chunks take the smaller shape from the codec's configuration. The two must have
        // equal numbers of axes for the division below.
        shards.shape = chunks;
        chunks = sharding.value("chunk_shape", std::vector<std::size_t>());
        if (chunks.size() != shards.shape.size()) {
            throw ImportError(source + ": the shard's chunk_shape has " +
                              std::to_string(chunks.size()) + " axes, its shards " +
                              std::to_string(shards.shape.size()));
        }
        // The index has one entry per chunk of a full shard: shards of 64 x 64 x 64 with chunks of
        // 32 x 32 x 32 give 2 * 2 * 2 = 8.
        shards.index.chunks = 1;
        for (std::size_t axis = 0; axis < chunks.size(); ++axis) {
            // Zero is tested first, since the remainder by zero is undefined.
            if (chunks[axis] == 0 || shards.shape[axis] % chunks[axis] != 0) {
                throw ImportError(source + ": shards are not whole numbers of chunks");
            }
            shards.index.chunks *= shards.shape[axis] / chunks[axis];
        }
        const std::string location = sharding.value("index_location", std::string("end"));
        if (location != "end" && location != "start") {
            throw ImportError(source + ": index_location '" + location + "'");
        }
        shards.index.atEnd = location == "end";
        shards.index.checksummed =
            IndexChecksummed(sharding.value("index_codecs", nlohmann::json()), source);
        metadata.sharding = shards;
    }
    const std::string type = array.value("data_type", std::string());
    // With little-endian bytes "uint16" becomes "<u2", with big-endian ones ">u2". A type outside
    // the table keeps its v3 name, such as "float64", with no byte order in front.
    const auto code = TypeCodes.find(type);
    const std::string dtype =
        code == TypeCodes.end() ? type : std::string(stored.bigEndian ? ">" : "<") + code->second;
    metadata.checksummed = stored.checksummed;
    // The order is fixed as C because transpose was refused above, and filters are null because
    // each accepted codec is already covered by another field. A missing shape is passed on as
    // null, a missing fill value as 0.
    metadata.fields = {{"zarr_format", 2},
                       {"shape", array.value("shape", nlohmann::json())},
                       {"chunks", chunks},
                       {"dtype", dtype},
                       {"compressor", stored.compressor},
                       {"fill_value", array.value("fill_value", nlohmann::json(0))},
                       {"order", "C"},
                       {"filters", nullptr},
                       {"dimension_separator", separator}};
    return metadata;
}

} // namespace Corvane
