#include "volumes/VolumeFileWriter.h"

#include <fstream>
#include <ios>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Corvane {

namespace {

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".partial";
    return temporary;
}

[[noreturn]] void Fail(const std::filesystem::path& target, const std::string& reason) {
    throw std::runtime_error("cannot write " + target.string() + ": " + reason);
}

void WriteWhole(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("writing " + path.string() + " failed");
    }
}

} // namespace

void VolumeFileWriter::Write(const std::filesystem::path& target,
                             const std::vector<unsigned char>& bytes, ExistingFile existingFile) {
    std::error_code error;
    if (existingFile == ExistingFile::Keep && std::filesystem::exists(target, error)) {
        Fail(target, "it exists already");
    }
    const std::filesystem::path directory = target.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, error);
        if (error) {
            Fail(target, error.message());
        }
    }
    const std::filesystem::path temporary = TemporaryPathFor(target);
    try {
        WriteWhole(temporary, bytes);
    } catch (const std::runtime_error& writeError) {
        std::filesystem::remove(temporary, error);
        Fail(target, writeError.what());
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        const std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        Fail(target, reason);
    }
}

} // namespace Corvane
