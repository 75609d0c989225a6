#pragma once

#include <filesystem>
#include <vector>

namespace Corvane {

// Writes a volume file so that no reader ever sees a partial one: the bytes go to a temporary
// file beside the target, created under a unique name without following links, flushed to disk
// and renamed into place only once complete. Only a regular file is ever replaced. Missing
// directories are created. Failures throw std::runtime_error naming the file and the reason; no
// temporary file is left, not even when SIGINT, SIGTERM or SIGHUP ends the program meanwhile.
class VolumeFileWriter {
public:
    enum class ExistingFile { Keep, Replace };

    // With ExistingFile::Keep an existing target is left alone and the write is refused.
    static void Write(const std::filesystem::path& target, const std::vector<unsigned char>& bytes,
                      ExistingFile existingFile);

    // Throws unless target is missing or a regular file, which Write may replace.
    static void RequireReplaceable(const std::filesystem::path& target);
    // What Write would refuse, found before the work that makes the bytes: an existing file kept
    // by the rule ("PATH exists already; use --force to replace it"), anything but a regular
    // file, a folder that exists and cannot be written.
    static void RequireWritable(const std::filesystem::path& target, ExistingFile existingFile);
};

} // namespace Corvane
