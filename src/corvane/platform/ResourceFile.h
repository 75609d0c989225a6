#pragma once

#include <filesystem>

namespace Corvane {

// Where the program's own files (glsl/, data/) are: relative to the working directory first, as
// from the source tree, else beside the installed program (PREFIX/share/corvane/ for
// PREFIX/bin/corvane), so that an installed viewer runs from any folder.
class ResourceFile {
public:
    // The first of the two places that has relativePath; relativePath itself when neither has
    // it, so that the caller's error names the file as the program knows it.
    static std::filesystem::path Locate(const std::filesystem::path& relativePath);
    // PREFIX/share/corvane beside the running program, or empty when that cannot be told; the
    // folder SetInstalledDirectory gave instead, for a module that another program loads.
    static std::filesystem::path InstalledDirectory();
    static void SetInstalledDirectory(const std::filesystem::path& directory);
};

} // namespace Corvane
