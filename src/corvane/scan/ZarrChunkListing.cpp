#include "ZarrChunkListing.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

// The key's parts between separators, or nothing when one is not a plain decimal number.
std::vector<std::size_t> KeyNumbers(const std::string& key, char separator) {
    std::vector<std::size_t> numbers;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find(separator, start), key.size());
        std::size_t number = 0;
        const char* first = key.data() + start;
        const char* last = key.data() + end;
        const std::from_chars_result read = std::from_chars(first, last, number);
        // Keys are written without leading zeros: "01" is not chunk 1's key.
        const bool leadingZero = last - first > 1 && *first == '0';
        if (first == last || leadingZero || read.ec != std::errc() || read.ptr != last) {
            return {};
        }
        numbers.push_back(number);
        start = end + 1;
    }
    return numbers;
}

} // namespace

ZarrChunkListing::ZarrChunkListing(const std::filesystem::path& folder, const std::string& prefix,
                                   const std::string& separator, std::size_t leadingAxes,
                                   const Index3& chunkCount)
    : m_prefix(prefix), m_separator(separator), m_leadingAxes(leadingAxes),
      m_chunkCount(chunkCount) {
    std::error_code error;
    // Links to folders are not followed: a key is a path below the array's own folder.
    std::filesystem::recursive_directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::recursive_directory_iterator();
         entries.increment(error)) {
        // A folder may be a level of keys, or stand where a chunk should be.
        Add(entries->path().lexically_relative(folder).generic_string(), *entries);
    }
}

void ZarrChunkListing::Add(const std::string& path, const std::filesystem::directory_entry& entry) {
    if (path.compare(0, m_prefix.size(), m_prefix) != 0) {
        return;
    }
    const std::string key = path.substr(m_prefix.size());
    const char separator = m_separator.front();
    if (separator != '/' && key.find('/') != std::string::npos) {
        return;
    }
    const std::vector<std::size_t> numbers = KeyNumbers(key, separator);
    if (numbers.size() != m_leadingAxes + 3) {
        return;
    }
    for (std::size_t axis = 0; axis < m_leadingAxes; ++axis) {
        if (numbers[axis] != 0) {
            return;
        }
    }
    // Keys run z, y, x; chunk indices x, y, z.
    const Index3 chunk = {numbers[m_leadingAxes + 2], numbers[m_leadingAxes + 1],
                          numbers[m_leadingAxes]};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (chunk[axis] >= m_chunkCount[axis]) {
            return;
        }
    }
    std::error_code error;
    Entry found;
    found.status = std::filesystem::status(entry.path(), error);
    if (std::filesystem::is_regular_file(found.status)) {
        found.bytes = std::filesystem::file_size(entry.path(), error);
    }
    m_entries[chunk] = found;
}

const ZarrChunkListing::Entry* ZarrChunkListing::Find(const Index3& chunk) const {
    const auto found = m_entries.find(chunk);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::size_t ZarrChunkListing::IndexHash::operator()(const Index3& index) const {
    const std::hash<std::size_t> hash;
    return hash(index[0]) ^ (hash(index[1]) * 0x9e3779b97f4a7c15ULL) ^
           (hash(index[2]) * 0xc2b2ae3d27d4eb4fULL);
}

} // namespace Corvane
