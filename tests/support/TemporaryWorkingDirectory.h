#pragma once

#include <filesystem>
#include <string>

namespace Corvane::Testing {

// A fresh directory under the system's temporary directory that becomes the working directory for
// the object's life; the previous working directory comes back and the directory is removed on
// destruction. The viewer opens "glsl\..." and "data\..." relative to the working directory, so
// tests build exactly the files they want there.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Copies the project's glsl/ directory (the shaders the viewer ships) into ./glsl.
    void CopyShaders() const;
    // Writes text to a file given relative to this directory, creating parent directories.
    void WriteFile(const std::filesystem::path& relativePath, const std::string& text) const;
    void RemoveFile(const std::filesystem::path& relativePath) const;

    // The project's source directory (holds glsl/).
    static std::filesystem::path SourceDirectory();

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace Corvane::Testing
