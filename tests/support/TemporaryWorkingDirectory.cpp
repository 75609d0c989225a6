/*
 * Creates a uniquely named directory, makes it the process's working directory, and undoes both on
 * destruction. The working directory belongs to the whole process, so objects with overlapping
 * lives must be destroyed in reverse order of creation.
 */
#include "support/TemporaryWorkingDirectory.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Corvane::Testing {

namespace {

std::filesystem::path MakeUniqueDirectory() {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    }
    return std::filesystem::path(name.data());
}

} // namespace

TemporaryWorkingDirectory::TemporaryWorkingDirectory()
    : m_previous(std::filesystem::current_path()), m_path(MakeUniqueDirectory()) {
    // Comes after both members are set, so a failure to create the directory leaves the working
    // directory unchanged.
    std::filesystem::current_path(m_path);
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
    // The overloads taking an error code report failures here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    // Leaves the directory before it is removed.
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void TemporaryWorkingDirectory::CopyShaders() const {
    std::filesystem::copy(SourceDirectory() / "glsl", m_path / "glsl",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

void TemporaryWorkingDirectory::WriteFile(const std::filesystem::path& relativePath,
                                          const std::string& text) const {
    const std::filesystem::path path = m_path / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    // One check after the write also covers a failed open, since the stream stays in its failed
    // state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void TemporaryWorkingDirectory::RemoveFile(const std::filesystem::path& relativePath) const {
    // A file that does not exist is not an error; remove just returns false.
    std::filesystem::remove(m_path / relativePath);
}

std::filesystem::path TemporaryWorkingDirectory::SourceDirectory() {
    return std::filesystem::path(CORVANE_SOURCE_DIR);
}

} // namespace Corvane::Testing
