#pragma once

#include <filesystem>
#include <vector>

namespace Corvane {

// Writes a volume file so that no reader ever sees a partial one: the bytes go to a temporary
// file beside the target, which is renamed into place only once complete. Missing directories
// are created. Failures throw std::runtime_error naming the file; no temporary file is left.
class VolumeFileWriter {
public:
    enum class ExistingFile { Keep, Replace };

    // With ExistingFile::Keep an existing target is left alone and the write is refused.
    static void Write(const std::filesystem::path& target, const std::vector<unsigned char>& bytes,
                      ExistingFile existingFile);
};

} // namespace Corvane
