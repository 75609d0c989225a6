/*
 * Creates a file under the first free variant of a name, passes the open stream to the caller's
 * writer, and returns the path only once both the write and the close have succeeded. The
 * existence test skips names already taken; the exclusive open settles the race with other
 * programs. A failure becomes one exception, after the partly written file is removed.
 */
#include "corvane/scene/FreshFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

// Enough for a burst of saves within one second; beyond it something is wrong with the directory.
const int MostVariants = 1000;

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path,
                       const std::string& reason) {
    throw std::runtime_error("Could not save " + what + " to " + path.string() + ": " + reason);
}

} // namespace

std::string FreshFile::Variant(const std::string& name, int variant) {
    if (variant == 1) {
        return name;
    }
    // Only the last dot counts: variant 2 of a.tar.gz is a.tar-2.gz, and a name without a dot gets
    // the suffix at its end.
    const std::size_t dot = name.rfind('.');
    const std::size_t stemLength = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, stemLength) + "-" + std::to_string(variant) + name.substr(stemLength);
}

std::filesystem::path FreshFile::Create(const std::filesystem::path& directory,
                                        const std::string& name, const std::string& what,
                                        const Writer& write) {
    for (int variant = 1; variant <= MostVariants; ++variant) {
        const std::filesystem::path path = directory / Variant(name, variant);
        std::error_code error;
        // exists follows links, so a dangling link needs the second test.
        if (std::filesystem::exists(path, error) || std::filesystem::is_symlink(path, error)) {
            continue;
        }
        // "x": exclusive creation.
        std::FILE* file = std::fopen(path.string().c_str(), "wbx");
        if (file == nullptr) {
            // Kept now, because the exists call below may change errno.
            const int openError = errno;
            if (std::filesystem::exists(path, error)) {
                continue;
            }
            Fail(what, path, std::strerror(openError));
        }
        // A full disk shows only when the buffer is flushed, often at the close.
        const bool written = write(file);
        const int writeError = errno;
        const bool closed = std::fclose(file) == 0;
        const int closeError = errno;
        if (!written || !closed) {
            // Removal errors are ignored so that the write's own reason is reported.
            std::filesystem::remove(path, error);
            Fail(what, path, std::strerror(written ? closeError : writeError));
        }
        return path;
    }
    Fail(what, directory / name, "every variant of the name is taken");
}

} // namespace Corvane
