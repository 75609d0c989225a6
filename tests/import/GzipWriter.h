#pragma once

#include <filesystem>
#include <string>

namespace Corvane::Testing {

// Writes gzip-compressed files with zlib, as gzip itself would.
class GzipWriter {
public:
    static void Write(const std::filesystem::path& file, const std::string& bytes);
};

} // namespace Corvane::Testing
