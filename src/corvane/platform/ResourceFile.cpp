/*
 * Resolves a resource path against the working directory, then against an installed directory.
 * That directory is the one stored by SetInstalledDirectory if it is not empty, otherwise one
 * derived from the running executable's path. Lookups use error codes, so a failed one moves on to
 * the next choice instead of throwing.
 */
#include "corvane/platform/ResourceFile.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Corvane {

namespace {

std::filesystem::path RunningProgram() {
#ifdef _WIN32
    wchar_t name[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
    // A result of MAX_PATH means the name was cut short, so it is treated as unknown, like a
    // failure.
    return length == 0 || length == MAX_PATH ? std::filesystem::path()
                                             : std::filesystem::path(name);
#else
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
#endif
}

// A local static is built on first use, so the setter works even during static initialisation.
std::filesystem::path& GivenDirectory() {
    static std::filesystem::path directory;
    return directory;
}

} // namespace

void ResourceFile::SetInstalledDirectory(const std::filesystem::path& directory) {
    GivenDirectory() = directory;
}

std::filesystem::path ResourceFile::InstalledDirectory() {
    if (!GivenDirectory().empty()) {
        return GivenDirectory();
    }
    const std::filesystem::path program = RunningProgram();
    if (program.empty()) {
        return {};
    }
    // /usr/bin/corvane becomes /usr, then /usr/share/corvane.
    return program.parent_path().parent_path() / "share" / "corvane";
}

std::filesystem::path ResourceFile::Locate(const std::filesystem::path& relativePath) {
    std::error_code error;
    if (std::filesystem::exists(relativePath, error)) {
        return relativePath;
    }
    const std::filesystem::path installed = InstalledDirectory();
    if (!installed.empty() && std::filesystem::exists(installed / relativePath, error)) {
        return installed / relativePath;
    }
    return relativePath;
}

} // namespace Corvane
